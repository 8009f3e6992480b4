/*
 * Appends time-stamped lines to the trace file and keeps that file within a size limit. A call to
 * _LOG passes the switch and level test, takes the process-wide lock, opens the file, writes,
 * closes it again and, when the size after the write exceeds the limit, rewrites the file without
 * its oldest entries. The settings are shared by the whole process, and a failed write turns them
 * off, so later calls end at the first test. Errors travel as errno from the helpers up to the
 * message on standard error.
 */
#include "u_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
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

// The log opened for appending, never through a link planted at its name and never a file
// of another user's or anything but a regular file (a FIFO would hold the run); whether
// this call created it. -1 with errno set when it cannot be.
int openLog(const std::string &path, bool &created) {
    created = false;
    // The first attempt leaves out O_CREAT so that an existing file and a new one can be told
    // apart. With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of waiting
    // for one.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL lets this succeed only if this very call makes the file, so `created` is true for
        // a single writer and the header is written once. Mode 0600 keeps the file to its owner.
        fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        created = fd >= 0;
    }
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        // Set after close, which may change errno itself; one code stands for all three refusals.
        errno = EPERM;
        return -1;
    }
    return fd;
}

bool writeText(int fd, const std::string &text) {
    const char *data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        // A write may take only part of the text: if 60 of 100 bytes go out, the loop continues
        // with the 40 that start at data + 60. An interrupted call is simply repeated.
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Appends the entry; its size afterwards, or -1 with errno set.
long long writeEntry(const std::string &path, const std::string &entry) {
    bool created = false;
    const int fd = openLog(path, created);
    if (fd < 0) return -1;
    std::string text;
    if (created) {
        for (const char *line : kHeader) text += std::string(line) + kLineEnd;
    }
    text += entry + kLineEnd;
    struct stat info {};
    const bool ok = writeText(fd, text) && fstat(fd, &info) == 0;
    // Saved before close can overwrite it, so the caller learns of the first failure and not of a
    // later one.
    const int error = errno;
    if (close(fd) != 0 || !ok) {
        errno = ok ? errno : error;
        return -1;
    }
    return static_cast<long long>(info.st_size);
}

std::vector<std::string> linesOf(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        // The file is read in binary mode, so the carriage return is still there; left in, each
        // rewritten line would gain a second one from kLineEnd.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (file.bad()) throw std::runtime_error("cannot read");
    return lines;
}

// Removes the oldest entries, those right after the first line, through a new file of a
// name no one can guess renamed over the log; any error leaves the file as it was.
void trim(const std::string &path, std::int32_t lines) {
    std::string temporary;
    try {
        std::vector<std::string> kept = linesOf(path);
        // The first line is never counted as removable. With 1500 lines and a limit of 1000, 1000
        // go and 500 stay; with 300 lines, 299 go and only the first stays.
        const std::size_t removed =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(lines, 0)), kept.empty() ? 0 : kept.size() - 1);
        kept.erase(kept.begin() + 1, kept.begin() + 1 + static_cast<long>(removed));
        std::string text;
        for (const std::string &line : kept) text += line + kLineEnd;
        // The temporary file lies beside the log because rename cannot cross file systems.
        // mkostemp replaces the X characters in this string, which afterwards holds the real name
        // for rename and unlink.
        temporary = path + ".XXXXXX";
        const int fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            temporary.clear();
            return;
        }
        const bool written = writeText(fd, text);
        // close stands first in the condition so that the descriptor is released even when the
        // write failed.
        if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
    } catch (const std::exception &) {
        if (!temporary.empty()) unlink(temporary.c_str());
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
        // Held from the time stamp to the end of the trim: a line appended by another thread
        // between the trim's reading and its rename would be lost.
        std::lock_guard lock(logAccess());
        for (char &c : INFO) {
            if (c == '\x1a' || c == '\0') c = '@';
        }
        const long long size = writeEntry(settings.LOG_FILE, timeStamp() + "-" + INFO);
        if (size < 0) {
            giveUp(settings.LOG_FILE, errno);
            return;
        }
        // A limit of zero or less counts as zero, which trims after every write. At the default
        // limit of 1048576 bytes, a file of 1048577 is the first to be trimmed.
        if (size > static_cast<long long>(std::max(settings.LOG_SIZE, 0))) trim(settings.LOG_FILE, settings.SCRL_LINES);
    } catch (const std::exception &) {
        // An exception brings no errno of its own, so a fixed code is reported. Catching it here
        // also matters because an exception leaving a noexcept function ends the program.
        giveUp(settings.LOG_FILE, ENOMEM);
    }
}

}  // namespace installer
