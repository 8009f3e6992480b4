// The diagnostic log: one shared, always-on file of time-stamped lines, over the log file
// of the system's backend.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "device/log_file.h"
#include "device/os_backend.h"
#include "ostrel.h"

namespace ostrel::logfile {

namespace {

constexpr std::size_t kStampLen = 20;  // "YYYY-MM-DD hh:mm:ss "
constexpr std::size_t kMaxTextLen = kLineCapacity - kStampLen - 4;  // brackets and CR LF

// The stamp changes once a second; lines within that second reuse it.
std::size_t formatStamp(char *out) {
    static std::time_t stampTime = -1;
    static char stamp[kStampLen + 1];
    static std::size_t stampLen = 0;
    const std::time_t now = std::time(nullptr);
    if (now != stampTime) {
        std::tm local{};
        kLogFile.localTime(now, local);
        int n = std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900,
                              local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        stampLen = n > 0 ? static_cast<std::size_t>(n) : 0;
        stampTime = now;
    }
    std::memcpy(out, stamp, stampLen);
    return stampLen;
}

}  // namespace

int open(off_t &size) {
    const int file = kLogFile.open(size);
    if (file < 0) {
        std::puts("DoLog() ab fp==NULL!");
        std::fflush(stdout);
    }
    return file;
}

bool emptiedAtLimit(int fd, off_t &size) {
    if (size <= static_cast<off_t>(MAXLOGFILESIZE)) return false;
    // Another process may have emptied the file since `size` was taken, and written fresh
    // lines: decide again under the lock, and keep the console's slowness outside it.
    const bool locked = kLogFile.lock(fd);
    off_t now = size;
    if (!kLogFile.size(fd, now)) now = size;
    const bool over = now > static_cast<off_t>(MAXLOGFILESIZE);
    const bool failed = over && !kLogFile.empty(fd);
    if (locked) kLogFile.unlock(fd);
    if (!over) {
        size = now;
        return false;
    }
    std::printf("DoLog() fileSize>MAXLOGFILESIZE ! fileSize=%d\r\n", static_cast<int>(now));
    if (failed) std::puts("DoLog() w+ fp==NULL!");
    std::fflush(stdout);
    size = 0;
    return true;
}

std::size_t formatLine(char (&line)[kLineCapacity], const char *text, int len) {
    std::size_t used = formatStamp(line);
    const std::size_t textLen = static_cast<std::size_t>(len) < kMaxTextLen ? static_cast<std::size_t>(len) : kMaxTextLen;
    line[used++] = '[';
    std::memcpy(line + used, text, textLen);
    used += textLen;
    line[used++] = ']';
    line[used++] = '\r';
    line[used++] = '\n';
    return used;
}

void writeWhole(int fd, const char *bytes, std::size_t len) { kLogFile.append(fd, bytes, len); }

}  // namespace ostrel::logfile

extern "C" {
OSTREL_API char gLogBuf[OSTREL_BUF_SIZE] = {0};
}

extern "C" OSTREL_API void DoLog(const char *text, int len) {
    namespace logfile = ostrel::logfile;
    if (text == nullptr || len <= 0) return;
    off_t size = 0;
    const int fd = logfile::open(size);
    if (fd < 0 || logfile::emptiedAtLimit(fd, size)) return;
    char line[logfile::kLineCapacity];
    // One write per line: lines of several processes never mix.
    logfile::writeWhole(fd, line, logfile::formatLine(line, text, len));
}
