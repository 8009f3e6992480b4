#include "u_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <locale>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include "host_files.h"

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
            // The empty name takes the locale from the environment, and the constructor throws
            // when that names a locale the system does not have; the classic formats then serve
            // instead.
            return std::locale("");
        } catch (const std::runtime_error &) {
            return std::locale::classic();
        }
    }();
    return locale;
}

std::string timeStamp() {
    const std::tm local = localNow();
    std::ostringstream out;
    out.imbue(regionalLocale());
    out << std::put_time(&local, "%x") << '-' << std::put_time(&local, "%X");
    return out.str();
}

std::string errorText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Says once, on standard error, that the run goes on without its trace.
void giveUp(const std::string &path, int error) {
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "install: cannot write the trace log %s (%s); going on without it\n", path.c_str(),
                     errorText(error).c_str());
    }
    logSettings().LOG__ON = false;
}

std::vector<std::string> linesOf(const std::string &path) {
    const std::optional<std::string> text = readLog(path);
    if (!text) throw std::runtime_error("cannot read");
    std::istringstream file(*text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Removes the oldest entries, those right after the first line; any error leaves the
// file as it was.
void trim(const std::string &path, std::int32_t lines) {
    try {
        std::vector<std::string> kept = linesOf(path);
        const std::size_t removed =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(lines, 0)), kept.empty() ? 0 : kept.size() - 1);
        kept.erase(kept.begin() + 1, kept.begin() + 1 + static_cast<long>(removed));
        std::string text;
        for (const std::string &line : kept) text += line + kLineEnd;
        replaceLog(path, text);
    } catch (const std::exception &) {
        // The file stays as it was.
    }
}

}  // namespace

LogSettings &logSettings() {
    static LogSettings settings;
    return settings;
}

LogSettings logSettingsFromEnvironment(const std::string &tempFolder) {
    LogSettings settings;
    const char *level = std::getenv("INSTALL_LOG");
    if (level == nullptr) return settings;
    char *end = nullptr;
    const long value = std::strtol(level, &end, 10);
    // Refuses text without digits, trailing characters as in "3x", and values outside 1 to 1000.
    // The settings still hold their defaults here, so returning them means the log is off.
    if (end == level || *end != '\0' || value <= 0 || value > 1000) return settings;
    settings.LOG__ON = true;
    settings.DEBUG_LEVEL = static_cast<std::int32_t>(value);
    const char *file = std::getenv("INSTALL_LOG_FILE");
    settings.LOG_FILE = file != nullptr && *file != '\0' ? std::string(file) : tempFolder + "/" + LOGNAME + ".txt";
    settings.LOG_SIZE = kDefaultLimit;
    settings.SCRL_LINES = kDefaultTrimLines;
    return settings;
}

void _LOG(std::int32_t DBG, std::string INFO) noexcept {
    LogSettings &settings = logSettings();
    if (!settings.LOG__ON || DBG > settings.DEBUG_LEVEL) return;
    try {
        std::lock_guard lock(logAccess());
        for (char &c : INFO) {
            if (c == '\x1a' || c == '\0') c = '@';
        }
        std::string header;
        for (const char *line : kHeader) header += std::string(line) + kLineEnd;
        const long long size = appendToLog(settings.LOG_FILE, header, timeStamp() + "-" + INFO + kLineEnd);
        if (size < 0) {
            giveUp(settings.LOG_FILE, errno);
            return;
        }
        if (size > static_cast<long long>(std::max(settings.LOG_SIZE, 0))) trim(settings.LOG_FILE, settings.SCRL_LINES);
    } catch (const std::exception &) {
        giveUp(settings.LOG_FILE, ENOMEM);
    }
}

}  // namespace installer
