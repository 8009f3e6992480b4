#include "host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "linux/safe_files.h"

namespace installer {

namespace {

// The log's folder, opened once (again only when the log moves to another folder): every
// name of the log is created, opened and renamed beneath it, so a folder swapped in above
// it meanwhile is not written to. Run as root, a folder another user can change is none:
// they could swap it between the checks and the writes. -1 with errno set when there is
// none.
int logFolder(const std::string &path) {
    static std::string openedFor;
    static safe::Fd folder;
    static int error = 0;
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    if (!folder || name != openedFor) {
        openedFor = name;
        folder = safe::Fd();
        error = 0;
        if (geteuid() == 0 && name.front() == '/' && safe::folderOthersCanChange(name)) {
            error = EPERM;
        } else {
            folder = safe::openFolder(name);
            if (!folder) error = errno;
        }
    }
    errno = error;
    return folder.get();
}

std::string nameOf(const std::string &path) { return path.substr(path.find_last_of('/') + 1); }

// The log's own file at its name beneath the folder: never through a link planted there,
// never a file of another user's, a second name of one (a hard link to a root file), or
// anything but a regular file (a FIFO would hold the run). -1 with errno set otherwise.
int openLogFile(int folder, const std::string &name, int flags, bool &created) {
    created = false;
    int fd = openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && (flags & O_WRONLY) != 0) {
        fd = openat(folder, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        created = fd >= 0;
    }
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_nlink != 1) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<std::string> readRegularFile(const std::string &path) {
    // Without blocking: a FIFO in its place must not hold the run; only a regular file is
    // a script.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::string content;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[65536];
    while (ok) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    if (!ok) return std::nullopt;
    return content;
}

long long appendToLog(const std::string &path, const std::string &header, const std::string &entry) {
    const int folder = logFolder(path);
    if (folder < 0) return -1;
    bool created = false;
    const int fd = openLogFile(folder, nameOf(path), O_WRONLY | O_APPEND, created);
    if (fd < 0) return -1;
    const std::string text = created ? header + entry : entry;
    struct stat info {};
    const bool ok = safe::writeAll(fd, text.data(), text.size()) && fstat(fd, &info) == 0;
    const int error = errno;
    if (close(fd) != 0 || !ok) {
        errno = ok ? errno : error;
        return -1;
    }
    return static_cast<long long>(info.st_size);
}

std::optional<std::string> readLog(const std::string &path) {
    const int folder = logFolder(path);
    if (folder < 0) return std::nullopt;
    bool created = false;
    const int fd = openLogFile(folder, nameOf(path), O_RDONLY, created);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text = safe::readAll(fd);
    close(fd);
    return text;
}

bool replaceLog(const std::string &path, const std::string &text) {
    const int folder = logFolder(path);
    return folder >= 0 && safe::replaceFile(folder, nameOf(path), 0600, text);
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace installer
