// Pictures read from a file, on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "graphics/image_source.h"

namespace ostrel::image {

std::unique_ptr<FileInput> FileInput::open(const char *path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the fstat below then
    // refuses it.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileInput>(new FileInput(fd, static_cast<std::uint64_t>(status.st_size)));
}

FileInput::~FileInput() { ::close(fd_); }

bool FileInput::readAt(std::uint64_t offset, void *into, std::size_t count) {
    auto *at = static_cast<unsigned char *>(into);
    // pread may deliver less than asked, so the loop goes on from where it stopped.
    while (count > 0) {
        const ssize_t got = pread(fd_, at, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // 0 means the end of the file, which a file that shrank after open() can reach early.
        if (got <= 0) return false;
        at += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace ostrel::image
