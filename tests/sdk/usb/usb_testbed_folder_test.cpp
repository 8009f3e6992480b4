// The emulated printer works whatever folder the test was started in: its test bed, and
// with it the socket that answers the device's ioctls, lies in a short private folder.
#include <sys/stat.h>
#include <sys/un.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fake_usb_printer.h"
#include "ostrel.h"
#include "short_testbed.h"

namespace ostrel::test {
namespace {

// A TMPDIR as deep as the build tree of a clone under a home folder, where the ioctl
// socket's name would pass the 108 bytes of a Unix socket name.
std::string makeDeepTmpdir() {
    std::string path = "/tmp";
    for (const char *part : {"home-user-src-point-of-sale-printers-mtx-r410-software",
                             "build-native-tests-sdk-usb-testbeds-of-a-deep-clone-path"}) {
        path += "/";
        path += part;
        mkdir(path.c_str(), 0700);
    }
    return path;
}

// Each test runs in a process of its own, so TMPDIR is set before anything reads it.
class UsbTestbedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        deep = makeDeepTmpdir();
        ASSERT_GT(deep.size() + std::strlen("/umockdev.XXXXXX/ioctl/dev/bus/usb/001/002"), sizeof(sockaddr_un::sun_path));
        setenv("TMPDIR", deep.c_str(), 1);
    }

    std::string deep;
};

TEST_F(UsbTestbedFolder, DeepTmpdir_TestBedGoesIntoAShortPrivateFolder) {
    UMockdevTestbed *bed = newShortTestbed();
    gchar *rootDir = umockdev_testbed_get_root_dir(bed);
    const std::string root = rootDir;
    g_free(rootDir);
    g_object_unref(bed);

    EXPECT_EQ(root.rfind("/tmp/usb-", 0), 0u) << root;
    EXPECT_LT(root.size() + std::strlen("/ioctl/dev/bus/usb/001/002"), sizeof(sockaddr_un::sun_path)) << root;
}

TEST_F(UsbTestbedFolder, DeepTmpdir_PrinterStillTakesBulkTransfers) {
    auto printer = std::make_unique<FakeUsbPrinter>(0x0483, 0x5720, FakeUsbPrinter::Layout::Printer);
    const unsigned char reset[] = {0x1b, 0x40};

    ASSERT_EQ(Kvex_usb_open(), 0);
    EXPECT_EQ(Kvex_usb_write(reset, sizeof reset, 10), 2);
    Kvex_usb_close();

    EXPECT_EQ(printer->outBytes(), (Bytes{0x1b, 0x40}));
}

}  // namespace
}  // namespace ostrel::test
