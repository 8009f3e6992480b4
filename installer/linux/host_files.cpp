#include "host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace installer {

namespace {

bool writeText(int fd, const std::string &text) {
    const char *data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The log opened for appending, never through a link planted at its name, never a file
// of another user's, a second name of one (a hard link to a root file), or anything but a
// regular file (a FIFO would hold the run); whether
// this call created it. -1 with errno set when it cannot be.
int openLog(const std::string &path, bool &created) {
    created = false;
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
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
    bool created = false;
    const int fd = openLog(path, created);
    if (fd < 0) return -1;
    const std::string text = created ? header + entry : entry;
    struct stat info {};
    const bool ok = writeText(fd, text) && fstat(fd, &info) == 0;
    const int error = errno;
    if (close(fd) != 0 || !ok) {
        errno = ok ? errno : error;
        return -1;
    }
    return static_cast<long long>(info.st_size);
}

bool replaceLog(const std::string &path, const std::string &text) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = writeText(fd, text);
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace installer
