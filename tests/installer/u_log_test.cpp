// The installer's trace log: the switch and level, the header of a new file, the "@"
// replacements, the trim from the top, and two threads writing whole lines.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "u_log.h"

namespace installer {
namespace {

// The fixture tests log through _LOG into a single file under /tmp, read it back with fileLines
// and compare messages with messageOf, which drops the changing date and time. The logger's
// settings are global: SetUp deletes the old file and sets level 2 with a trim of 3 lines, and
// TearDown puts the defaults back. The last test stands apart and checks how settings are made
// from environment variables.
const std::string kStar = "**********************************";
const std::string kTitle = "*           LOG creation         *";

// Binary mode keeps the CR LF pairs visible. A tail without one gets a marker, so a torn last line
// cannot equal an expected one. A missing file gives an empty vector.
std::vector<std::string> fileLines(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream all;
    all << file.rdbuf();
    std::vector<std::string> lines;
    const std::string text = all.str();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The message of an entry line: what follows "date-time-".
std::string messageOf(const std::string &line) {
    const std::size_t first = line.find('-');
    // Cutting at the second hyphen keeps hyphens in the message: "D-T-->CheckEnv" gives
    // "->CheckEnv". A header line has no hyphen and gives "".
    const std::size_t second = line.find('-', first + 1);
    return second == std::string::npos ? "" : line.substr(second + 1);
}

class TraceLog : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove(path);
        logSettings() = {true, 2, path, 1 << 20, 3};
    }
    void TearDown() override { logSettings() = {}; }

    std::string path = "/tmp/install_log_test.txt";
};

TEST_F(TraceLog, FirstWriteMakesTheHeaderThenTheEntry) {
    _LOG(2, "->CheckEnv");
    _LOG(1, "<-CheckEnv");
    const auto lines = fileLines(path);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], kStar);
    EXPECT_EQ(lines[1], kTitle);
    EXPECT_EQ(lines[2], kStar);
    EXPECT_EQ(kStar.size(), 34u);
    EXPECT_EQ(kTitle.size(), 34u);
    EXPECT_EQ(messageOf(lines[3]), "->CheckEnv");
    EXPECT_EQ(messageOf(lines[4]), "<-CheckEnv");
}

TEST_F(TraceLog, SwitchAndLevelDecideWhatIsWritten) {
    _LOG(3, "detail");
    EXPECT_FALSE(std::filesystem::exists(path));
    logSettings().LOG__ON = false;
    _LOG(1, "<-Instala");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(TraceLog, EndOfFileAndNulCharactersBecomeAt) {
    // The literal is split because \x1a followed by b would be read as one longer hex escape. The
    // NUL is added as a char, since a C string would end there.
    const std::string message = std::string("a\x1a" "b") + '\0' + "c";
    _LOG(1, message);
    EXPECT_EQ(messageOf(fileLines(path).back()), "a@b@c");
    EXPECT_EQ(message.size(), 5u);
}

TEST_F(TraceLog, PastTheLimitTheOldestEntriesAfterTheFirstLineGo) {
    logSettings().LOG_SIZE = 0;  // every write trims
    _LOG(1, "one");              // 4 lines, trim 3: only the first line stays
    EXPECT_EQ(fileLines(path), std::vector<std::string>{kStar});
    logSettings().LOG_SIZE = 1 << 20;
    for (const char *message : {"two", "three", "four", "five"}) _LOG(1, message);
    logSettings().LOG_SIZE = 0;
    // The first trim left one line, the four entries made five and "six" makes six. Dropping three
    // after the first removes "two", "three" and "four".
    _LOG(1, "six");  // 6 lines, trim 3
    const auto lines = fileLines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], kStar);
    EXPECT_EQ(messageOf(lines[1]), "five");
    EXPECT_EQ(messageOf(lines[2]), "six");
}

TEST_F(TraceLog, TwoThreadsWriteWholeLines) {
    const std::string a(200, 'a');
    const std::string b(200, 'b');
    std::thread first([&] {
        for (int i = 0; i < 200; ++i) _LOG(1, a);
    });
    std::thread second([&] {
        for (int i = 0; i < 200; ++i) _LOG(1, b);
    });
    first.join();
    second.join();
    const auto lines = fileLines(path);
    // Three header lines plus 2 × 200 entries. At a little over 200 bytes each they stay far below
    // the 1 MiB limit, so no trim disturbs the count.
    ASSERT_EQ(lines.size(), 403u);
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const std::string message = messageOf(lines[i]);
        EXPECT_TRUE(message == a || message == b) << i;
    }
}

TEST(TraceLogSettings, EnvironmentSwitchesItOn) {
    unsetenv("INSTALL_LOG");
    EXPECT_FALSE(logSettingsFromEnvironment("/tmp").LOG__ON);
    setenv("INSTALL_LOG", "x", 1);
    EXPECT_FALSE(logSettingsFromEnvironment("/tmp").LOG__ON);
    setenv("INSTALL_LOG", "2", 1);
    setenv("INSTALL_LOG_FILE", "/tmp/mine.log", 1);
    const LogSettings on = logSettingsFromEnvironment("/tmp");
    EXPECT_TRUE(on.LOG__ON);
    EXPECT_EQ(on.DEBUG_LEVEL, 2);
    EXPECT_EQ(on.LOG_FILE, "/tmp/mine.log");
    EXPECT_EQ(on.LOG_SIZE, 1 << 20);
    EXPECT_EQ(on.SCRL_LINES, 1000);
    unsetenv("INSTALL_LOG_FILE");
    // INSTALL_LOG is still "2" here; with INSTALL_LOG_FILE gone, the path comes from the folder
    // argument.
    EXPECT_EQ(logSettingsFromEnvironment("/srv/stage/tmp").LOG_FILE, "/srv/stage/tmp/install_log.txt");
    unsetenv("INSTALL_LOG");
}

}  // namespace
}  // namespace installer
