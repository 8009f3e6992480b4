/*
 * Reads the SDK's log afresh on each call and cuts it into the bracketed texts, which logHas()
 * compares whole, not by substring.
 */
#include "test_log.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace ostrel::test {

std::string readLogFile() {
    std::ifstream in(logFilePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> logTexts() {
    const std::string file = readLogFile();
    std::vector<std::string> texts;
    std::size_t start = 0;
    while (start < file.size()) {
        // An entry ends at "]\r\n", so its text may hold a plain line feed or a lone "]". A last
        // entry without that ending is dropped.
        std::size_t end = file.find("]\r\n", start);
        if (end == std::string::npos) break;
        std::size_t open = file.find('[', start);
        if (open != std::string::npos && open < end) texts.push_back(file.substr(open + 1, end - open - 1));
        start = end + 3;
    }
    return texts;
}

bool logHas(const std::string &text) {
    auto texts = logTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}


}  // namespace ostrel::test
