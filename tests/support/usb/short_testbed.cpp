#include "short_testbed.h"

#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrel::test {
namespace {

// What umockdev appends to the root for the socket of the longest node a test uses.
constexpr std::string_view kLongestSocketTail = "/ioctl/dev/bus/usb/001/002";

// GLib reads TMPDIR once, at its first use, so the folder is chosen once per process,
// before the first test bed.
const std::string &shortFolder() {
    static std::string folder;
    static std::once_flag once;
    std::call_once(once, [] {
        char name[] = "/tmp/usb-XXXXXX";
        if (mkdtemp(name) == nullptr) throw std::runtime_error(std::string("mkdtemp /tmp/usb-XXXXXX: ") + std::strerror(errno));
        folder = name;
        setenv("TMPDIR", name, 1);
    });
    return folder;
}

}  // namespace

UMockdevTestbed *newShortTestbed() {
    const std::string &folder = shortFolder();
    UMockdevTestbed *bed = umockdev_testbed_new();
    gchar *rootDir = umockdev_testbed_get_root_dir(bed);
    const std::string root = rootDir;
    g_free(rootDir);
    if (root.compare(0, folder.size() + 1, folder + "/") != 0 ||
        root.size() + kLongestSocketTail.size() >= sizeof(sockaddr_un::sun_path)) {
        g_object_unref(bed);
        throw std::runtime_error("umockdev test bed " + root + " is not in " + folder +
                                 " or too deep for its ioctl sockets");
    }
    return bed;
}

}  // namespace ostrel::test
