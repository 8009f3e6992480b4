/*
 * Replaces the state file in one step, so that whoever opens the path finds either the old
 * contents or the new. The order carries this: the copy is written, read back and synced before
 * the rename, and the folder is synced last. A failure up to the rename goes through fail, which
 * logs the step and removes the copy.
 */
#include "state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mtxapp {

namespace {

// An empty `temporary` means no copy was made, so there is nothing to remove.
bool fail(pappl_system_t *system, const std::string &path, const std::string &temporary, const char *step,
          int error) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "Cannot save the state file %s (%s: %s); the old one is kept",
             path.c_str(), step, std::strerror(error));
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return false;
}

// PAPPL's save reports no write error: the file is read back to its last line, which
// is whole only when every byte reached the disk.
bool endsWithWholeLine(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size == 0) return false;
    char last = 0;
    return ::pread(fd, &last, 1, info.st_size - 1) == 1 && last == '\n';
}

}  // namespace

bool saveStateFile(pappl_system_t *system, const std::string &path) {
    std::string temporary = path + ".XXXXXX";
    const int created = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (created < 0) return fail(system, path, {}, "new file", errno);
    ::close(created);
    // PAPPL returns only true or false here, so EIO stands in for the cause.
    if (!papplSystemSaveState(system, temporary.c_str())) return fail(system, path, temporary, "write", EIO);
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(system, path, temporary, "reopen", errno);
    if (!endsWithWholeLine(fd)) {
        ::close(fd);
        return fail(system, path, temporary, "write", ENOSPC);
    }
    if (::fsync(fd) != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        return fail(system, path, temporary, "sync", error);
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(system, path, temporary, "rename", errno);
    // The rename itself on the disk.
    const std::size_t slash = path.rfind('/');
    // "state" gives ".", "/state" gives "/", "/a/state" gives "/a".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace mtxapp
