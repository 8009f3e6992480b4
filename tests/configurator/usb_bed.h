// A umockdev test bed with USB devices that appear and disappear in sysfs, for the
// configurator's detection: only the attributes detection reads, no device I/O. The test
// program must run with the umockdev preload.
#pragma once

#include <memory>
#include <string>

namespace configurator::test {

class UsbBed {
public:
    UsbBed();
    ~UsbBed();
    UsbBed(const UsbBed &) = delete;
    UsbBed &operator=(const UsbBed &) = delete;

    // Adds the device `name` (sysfs name such as "1-1") with the ids given as sysfs shows
    // them ("0483", "5720"); with `tty`, its interface 0 carries that serial port as the
    // CDC-ACM driver makes it. Returns the device's sysfs path.
    std::string add(const std::string &name, const char *vendor, const char *product, const std::string &tty = {});
    void remove(const std::string &sysPath);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace configurator::test
