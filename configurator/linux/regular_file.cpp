#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace configurator {

RegularFile::RegularFile(const std::string &path) : path_(path) {
    // Looking first spares a device the side effects of an open; the check on the open
    // descriptor is the one that counts.
    struct stat named{};
    if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened{};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        return;
    }
    handle_ = fd;
    open_ = true;
}

RegularFile::~RegularFile() {
    if (open_) close(static_cast<int>(handle_));
}

std::string RegularFile::openPath() const { return "/proc/self/fd/" + std::to_string(handle_); }

}  // namespace configurator
