// The diagnostic log: one shared, always-on file of time-stamped lines.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ostrel.h"

namespace {

constexpr const char *kLogDirFormat = "/tmp/%s";
constexpr const char *kLogFileName = "kvexLog.log";
constexpr size_t kLineBufSize = 1024;
constexpr size_t kStampLen = 20;  // "YYYY-MM-DD hh:mm:ss "
constexpr size_t kMaxTextLen = kLineBufSize - kStampLen - 4;  // brackets and CR LF

// A write that a signal interrupts is finished rather than leaving half a line.
void writeWhole(int fd, const char *bytes, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, bytes, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += n;
        len -= static_cast<size_t>(n);
    }
}

size_t formatStamp(char *out) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int n = std::snprintf(out, kStampLen + 1, "%04d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace

extern "C" {
OSTREL_API char gLogBuf[OSTREL_BUF_SIZE] = {0};
}

extern "C" OSTREL_API void DoLog(const char *text, int len) {
    if (text == nullptr || len <= 0) return;

    char path[64];
    std::snprintf(path, sizeof path, kLogDirFormat, kLogFileName);

    // The file lives in world-writable /tmp: never follow a link planted there, and
    // measure, empty and append through one descriptor so that all three act on the
    // same file.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::puts("DoLog() ab fp==NULL!");
        std::fflush(stdout);
        return;
    }

    off_t size = lseek(fd, 0, SEEK_END);
    if (size > static_cast<off_t>(MAXLOGFILESIZE)) {
        std::printf("DoLog() fileSize>MAXLOGFILESIZE ! fileSize=%d\r\n", static_cast<int>(size));
        if (ftruncate(fd, 0) != 0) std::puts("DoLog() w+ fp==NULL!");
        std::fflush(stdout);
        close(fd);
        return;
    }

    char line[kLineBufSize];
    size_t used = formatStamp(line);
    size_t textLen = static_cast<size_t>(len) < kMaxTextLen ? static_cast<size_t>(len) : kMaxTextLen;
    line[used++] = '[';
    std::memcpy(line + used, text, textLen);
    used += textLen;
    line[used++] = ']';
    line[used++] = '\r';
    line[used++] = '\n';

    writeWhole(fd, line, used);
    close(fd);
}
