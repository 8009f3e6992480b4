/*
 * Builds a mock sysfs tree in which USB devices come and go while a test runs. Construction makes
 * the bed and then insists on the preload; add returns the sysfs path that remove later needs, and
 * destruction releases the bed.
 */
#include "usb_bed.h"

#include <umockdev.h>

#include <stdexcept>

#include "short_testbed.h"

namespace configurator::test {

struct UsbBed::Impl {
    UMockdevTestbed *bed = ostrel::test::newShortTestbed();
    ~Impl() { g_object_unref(bed); }
};

UsbBed::UsbBed() : impl_(std::make_unique<Impl>()) {
    // A throw here still releases the bed, since impl_ is already built.
    if (!umockdev_in_mock_environment()) throw std::runtime_error("not running under the umockdev preload");
}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
UsbBed::~UsbBed() = default;

std::string UsbBed::add(const std::string &name, const char *vendor, const char *product, const std::string &tty) {
    // Two null-terminated lists: sysfs attributes, then udev properties.
    gchar *device = umockdev_testbed_add_device(impl_->bed, "usb", name.c_str(), nullptr, "idVendor", vendor,
                                                "idProduct", product, nullptr, "DEVTYPE", "usb_device", nullptr);
    if (device == nullptr) throw std::runtime_error("cannot add " + name);
    // Copied, because device is freed before the return.
    std::string path = device;
    if (!tty.empty()) {
        const std::string interfaceName = name + ":1.0";
        gchar *interface = umockdev_testbed_add_device(impl_->bed, "usb", interfaceName.c_str(), device,
                                                       "bInterfaceClass", "02", nullptr, "DEVTYPE", "usb_interface",
                                                       nullptr);
        // The CDC-ACM driver puts its port under the interface's tty folder.
        const std::string ttyFolder = std::string(interface) + "/tty";
        // substr(4) drops "/sys", as P: takes a path from /devices: "2-3" with ttyACM0 gives
        // /devices/2-3/2-3:1.0/tty/ttyACM0.
        umockdev_testbed_add_from_string(impl_->bed,
                                         ("P: " + ttyFolder.substr(4) + "/" + tty + "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" +
                                          tty + "\n\n")
                                             .c_str(),
                                         nullptr);
        g_free(interface);
    }
    g_free(device);
    return path;
}

void UsbBed::remove(const std::string &sysPath) { umockdev_testbed_remove_device(impl_->bed, sysPath.c_str()); }

}  // namespace configurator::test
