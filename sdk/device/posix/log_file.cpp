// The log file on POSIX: /tmp/kvexLog.log, held open between lines and guarded against
// what other users can plant in the shared folder.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "device/os_backend.h"

namespace ostrel {

namespace {

constexpr const char *kLogDir = "/tmp";
constexpr const char *kLogDirFormat = "/tmp/%s";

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

bool lockWhole(int fd) {
    int ret = 0;
    while ((ret = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return ret == 0;
}

void unlockWhole(int fd) { flock(fd, LOCK_UN); }

bool sizeOf(int fd, off_t &size) {
    struct stat st{};
    if (fstat(fd, &st) != 0) return false;
    size = st.st_size;
    return true;
}

bool empty(int fd) { return ftruncate(fd, 0) == 0; }

void append(int fd, const char *bytes, std::size_t len) {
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

void localTime(std::time_t when, std::tm &local) { localtime_r(&when, &local); }

int openHeld(off_t &size) {
    char path[64];
    std::snprintf(path, sizeof path, kLogDirFormat, kLogFileName);
    if (!pathNamesHeldFile(path, size) && !hold(path, size)) return -1;
    return held.fd;
}

}  // namespace

const LogFileBackend kLogFile = {openHeld, lockWhole, unlockWhole, sizeOf, empty, append, localTime};

}  // namespace ostrel
