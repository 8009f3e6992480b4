// The diagnostic log: one shared, always-on file of time-stamped lines.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "device/log_file.h"
#include "ostrel.h"

namespace ostrel::logfile {

namespace {

constexpr const char *kLogDir = "/tmp";
constexpr const char *kLogDirFormat = "/tmp/%s";
constexpr const char *kLogFileName = "kvexLog.log";
constexpr std::size_t kStampLen = 20;  // "YYYY-MM-DD hh:mm:ss "
constexpr std::size_t kMaxTextLen = kLineCapacity - kStampLen - 4;  // brackets and CR LF

// The file held open between lines, and which file it is.
struct HeldFile {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    // Set in a child after fork(): the descriptor is shared with the parent, and so would
    // be the lock taken to empty the file; the child opens a description of its own.
    bool inherited = false;
};
HeldFile held;

void release() {
    if (held.fd >= 0) close(held.fd);
    held = {};
}

void markInheritedInChild() { held.inherited = true; }

// The held number is only ours while it still names the file it was opened on: an
// application that closes every descriptor it did not open and opens a file of its own
// gets the same number. That descriptor is then left alone, neither used nor closed.
bool heldIsOurs(struct stat &own) {
    if (held.fd < 0) return false;
    if (fstat(held.fd, &own) != 0 || own.st_dev != held.device || own.st_ino != held.inode) {
        held = {};
        return false;
    }
    return true;
}

// The file lives in world-writable /tmp: the path must still name the held file itself,
// a regular file and not a link planted in its place.
bool pathNamesHeldFile(const char *path, off_t &size) {
    struct stat own{};
    if (!heldIsOurs(own) || held.inherited) return false;
    struct stat named{};
    if (lstat(path, &named) != 0) return false;
    if (!S_ISREG(named.st_mode) || named.st_dev != held.device || named.st_ino != held.inode) return false;
    size = own.st_size;
    return true;
}

// Any local user can put a file at the log path before the first line is written. A
// second name means a hard link to someone else's file, which the log would fill and
// empty. A file of another user is refused as the kernel's protected_regular does in
// sticky folders: only the folder's owner's files are shared, so root never writes its
// lines where another user reads and edits them.
bool mayWriteInto(const struct stat &st) {
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    if (st.st_uid == geteuid()) return true;
    struct stat folder{};
    return stat(kLogDir, &folder) == 0 && st.st_uid == folder.st_uid;
}

// Never through a link, never blocking on a FIFO or a device, and only a regular file.
bool hold(const char *path, off_t &size) {
    release();
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (fd <= STDERR_FILENO) {
        // A process started with a standard descriptor closed would otherwise have its
        // console text land in the log.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        if (moved < 0) return false;
        fd = moved;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !mayWriteInto(st)) {
        close(fd);
        return false;
    }
    static const bool forkWatched = pthread_atfork(nullptr, nullptr, markInheritedInChild) == 0;
    (void)forkWatched;
    held = {fd, st.st_dev, st.st_ino, false};
    size = st.st_size;
    return true;
}

// The stamp changes once a second; lines within that second reuse it.
std::size_t formatStamp(char *out) {
    static std::time_t stampTime = -1;
    static char stamp[kStampLen + 1];
    static std::size_t stampLen = 0;
    const std::time_t now = std::time(nullptr);
    if (now != stampTime) {
        std::tm local{};
        localtime_r(&now, &local);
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
    char path[64];
    std::snprintf(path, sizeof path, kLogDirFormat, kLogFileName);
    if (!pathNamesHeldFile(path, size) && !hold(path, size)) {
        std::puts("DoLog() ab fp==NULL!");
        std::fflush(stdout);
        return -1;
    }
    return held.fd;
}

bool emptiedAtLimit(int fd, off_t &size) {
    if (size <= static_cast<off_t>(MAXLOGFILESIZE)) return false;
    // Another process may have emptied the file since `size` was taken, and written fresh
    // lines: decide again under the lock, and keep the console's slowness outside it.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st{};
    const off_t now = fstat(fd, &st) == 0 ? st.st_size : size;
    const bool over = now > static_cast<off_t>(MAXLOGFILESIZE);
    const bool failed = over && ftruncate(fd, 0) != 0;
    flock(fd, LOCK_UN);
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

void writeWhole(int fd, const char *bytes, std::size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, bytes, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += n;
        len -= static_cast<std::size_t>(n);
    }
}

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
