// 64-bit inode numbers: a 32-bit build's readdir otherwise stops with EOVERFLOW at the
// first entry of a file system that hands out large ones, and /tmp's entries vanish.
#define _FILE_OFFSET_BITS 64

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "private_tmp.h"

namespace {

bool writeFile(const char *path, const std::string &text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// What /tmp held stays reachable under its name (the source and build trees may live
// there), bound through from the host; only the log and the names a test creates are
// private.
void keepHostEntries(int hostTmp) {
    DIR *dir = fdopendir(dup(hostTmp));
    if (dir == nullptr) return;
    while (dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "kvexLog.log") continue;
        struct stat st{};
        if (fstatat(hostTmp, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string inPrivate = "/tmp/" + name;
        const std::string onHost = "/proc/self/fd/" + std::to_string(hostTmp) + "/" + name;
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            ssize_t n = readlinkat(hostTmp, name.c_str(), target, sizeof target - 1);
            if (n < 0) continue;
            target[n] = '\0';
            (void)!symlink(target, inPrivate.c_str());
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (mkdir(inPrivate.c_str(), 0700) != 0) continue;
        } else {
            int fd = open(inPrivate.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) continue;
            close(fd);
        }
        mount(onHost.c_str(), inPrivate.c_str(), nullptr, MS_BIND | MS_REC, nullptr);
    }
    closedir(dir);
}

}  // namespace

namespace ostrel::test {

bool enterPrivateTmp() {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid != 0) {
        // Without root, a user namespace grants the mount rights.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        writeFile("/proc/self/setgroups", "deny");
        if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n")) return false;
        if (!writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) return false;
    } else if (unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // Keep our mounts from propagating back to the host.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    int hostTmp = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (hostTmp < 0) return false;
    bool mounted = mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
    if (mounted) keepHostEntries(hostTmp);
    close(hostTmp);
    return mounted;
}

}  // namespace ostrel::test
