#include "tls_credentials.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mtxapp {

namespace {

std::string &credentialsFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

bool keepTlsCredentialsIn(const std::string &folder) {
    struct stat info {};
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "mtx-r410-printer-app: Cannot make %s: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }
    // The key lives here: a folder someone else made or may read is not used.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0) {
        std::fprintf(stderr, "mtx-r410-printer-app: %s is not a private folder of this user's\n", folder.c_str());
        return false;
    }
    credentialsFolder() = folder;
    return true;
}

}  // namespace mtxapp

// PAPPL names no folder (NULL, libcups's default); the program's own is given instead.
extern "C" int cupsSetServerCredentials(const char *path, const char *common_name, int auto_create) {
    using Set = int (*)(const char *, const char *, int);
    static const Set next = reinterpret_cast<Set>(::dlsym(RTLD_NEXT, "cupsSetServerCredentials"));
    const std::string &folder = mtxapp::credentialsFolder();
    return next(path == nullptr && !folder.empty() ? folder.c_str() : path, common_name, auto_create);
}
