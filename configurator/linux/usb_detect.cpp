// USB detection on Linux: the devices sysfs lists, and the tty node a virtual COM
// printer's CDC-ACM interface created.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "config_functions.h"

namespace configurator {

namespace {

namespace fs = std::filesystem;

constexpr const char *kUsbDevices = "/sys/bus/usb/devices";
constexpr const char *kVendor = "0483";
constexpr const char *kPrinterClassProduct = "5720";
constexpr const char *kVirtualComProduct = "5740";

// The entries of a folder; devices come and go while it is read, so no error throws.
std::vector<fs::path> entriesOf(const fs::path &folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    return entries;
}

std::string attribute(const fs::path &device, const char *name) {
    std::ifstream file(device / name);
    std::string value;
    std::getline(file, value);
    for (char &c : value) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return value;
}

// The serial port node that the device's CDC-ACM interface created: sysfs puts it under
// the interface's tty folder (or, in some trees, right under the interface).
std::string serialPortOf(const fs::path &device) {
    std::vector<std::string> names;
    for (const fs::path &interface : entriesOf(device)) {
        if (interface.filename().string().find(':') == std::string::npos) continue;
        for (const fs::path &folder : {interface / "tty", interface}) {
            for (const fs::path &entry : entriesOf(folder)) {
                const std::string name = entry.filename().string();
                if (name.rfind("tty", 0) == 0 && name != "tty") names.push_back(name);
            }
        }
    }
    if (names.empty()) return {};
    std::sort(names.begin(), names.end());
    return "/dev/" + names.front();
}

}  // namespace

bool USBDetect_MTXR410(std::string &COMPort) {
    COMPort.clear();
    std::vector<fs::path> devices = entriesOf(kUsbDevices);
    std::sort(devices.begin(), devices.end());
    for (const fs::path &device : devices) {
        if (attribute(device, "idVendor") != kVendor) continue;
        const std::string product = attribute(device, "idProduct");
        if (product == kVirtualComProduct) {
            COMPort = serialPortOf(device);
            return true;
        }
        if (product == kPrinterClassProduct) return true;
    }
    return false;
}

}  // namespace configurator
