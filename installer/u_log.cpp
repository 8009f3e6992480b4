#include "u_log.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <locale>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

namespace installer {

namespace {

constexpr const char *kHeader[] = {
    "**********************************",
    "*           LOG creation         *",
    "**********************************",
};
constexpr const char *kLineEnd = "\r\n";
constexpr std::int32_t kDefaultLimit = 1 << 20;
constexpr std::int32_t kDefaultTrimLines = 1000;

std::recursive_mutex &logAccess() {
    static std::recursive_mutex lock;
    return lock;
}

// The regional formats as they were when the program started.
const std::locale &regionalLocale() {
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::runtime_error &) {
            return std::locale::classic();
        }
    }();
    return locale;
}

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream out;
    out.imbue(regionalLocale());
    out << std::put_time(&local, "%x") << '-' << std::put_time(&local, "%X");
    return out.str();
}

[[noreturn]] void fail(const std::string &what) {
    throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), what);
}

void writeEntry(const std::string &path, const std::string &entry) {
    const bool created = !std::filesystem::exists(path);
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (!file) fail("cannot open " + path);
    if (created) {
        for (const char *line : kHeader) file << line << kLineEnd;
    }
    file << entry << kLineEnd;
    file.flush();
    file.close();
    if (file.fail()) fail("cannot write " + path);
}

std::vector<std::string> linesOf(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (file.bad()) throw std::runtime_error("cannot read");
    return lines;
}

// Removes the oldest entries, those right after the first line; any error leaves the file.
void trim(const std::string &path, std::int32_t lines) {
    try {
        std::vector<std::string> kept = linesOf(path);
        const std::size_t removed =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(lines, 0)), kept.empty() ? 0 : kept.size() - 1);
        kept.erase(kept.begin() + 1, kept.begin() + 1 + static_cast<long>(removed));
        std::ostringstream text;
        for (const std::string &line : kept) text << line << kLineEnd;
        const std::string temporary = path + ".trim";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text.str();
            out.close();
            if (out.fail()) throw std::runtime_error("cannot write");
        }
        std::filesystem::rename(temporary, path);
    } catch (const std::exception &) {
        std::error_code ignored;
        std::filesystem::remove(path + ".trim", ignored);
    }
}

}  // namespace

LogSettings &logSettings() {
    static LogSettings settings;
    return settings;
}

LogSettings logSettingsFromEnvironment() {
    LogSettings settings;
    const char *level = std::getenv("INSTALL_LOG");
    if (level == nullptr) return settings;
    char *end = nullptr;
    const long value = std::strtol(level, &end, 10);
    if (end == level || *end != '\0' || value <= 0 || value > 1000) return settings;
    settings.LOG__ON = true;
    settings.DEBUG_LEVEL = static_cast<std::int32_t>(value);
    const char *file = std::getenv("INSTALL_LOG_FILE");
    settings.LOG_FILE = file != nullptr && *file != '\0'
                            ? std::string(file)
                            : (std::filesystem::temp_directory_path() / (std::string(LOGNAME) + ".txt")).string();
    settings.LOG_SIZE = kDefaultLimit;
    settings.SCRL_LINES = kDefaultTrimLines;
    return settings;
}

void _LOG(std::int32_t DBG, std::string INFO) {
    const LogSettings &settings = logSettings();
    if (!settings.LOG__ON || DBG > settings.DEBUG_LEVEL) return;
    std::lock_guard lock(logAccess());
    for (char &c : INFO) {
        if (c == '\x1a' || c == '\0') c = '@';
    }
    writeEntry(settings.LOG_FILE, timeStamp() + "-" + INFO);
    std::error_code error;
    const auto size = std::filesystem::file_size(settings.LOG_FILE, error);
    if (error) fail("cannot measure " + settings.LOG_FILE);
    if (size > static_cast<std::uintmax_t>(std::max(settings.LOG_SIZE, 0))) trim(settings.LOG_FILE, settings.SCRL_LINES);
}

}  // namespace installer
