// Every test program starts in a mount namespace of their own with an empty tmpfs on /tmp:
// the SDK's log has a fixed path there, and tests running in parallel must each see
// only the lines they caused.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace {

bool writeFile(const char *path, const std::string &text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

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
    return mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (!enterPrivateTmp()) {
        std::perror("cannot give the test a private /tmp (needs root or user namespaces)");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
