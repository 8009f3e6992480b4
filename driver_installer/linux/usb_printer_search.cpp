/*
 * Walks the sysfs device folder and turns each entry with a known vendor and product pair into a
 * UsbPrinter. The ids decide the kind: a printer carries its serial number, a virtual COM port the
 * tty node found below its interfaces. A file or folder that cannot be read counts as empty, so a
 * device unplugged midway drops out or loses a field instead of ending the search.
 */
#include "linux/usb_printer_search.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace varaset {

namespace {

namespace fs = std::filesystem;

constexpr const char *kVendor = "0483";
constexpr const char *kPrinterProduct = "5720";
constexpr const char *kVirtualComProduct = "5740";

// Devices come and go while the folder is read, so no error throws.
std::vector<fs::path> entriesOf(const fs::path &folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes it repeatable. It goes by text, so 1-10 comes
    // before 1-2.
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string attribute(const fs::path &device, const char *name, bool lowerCase = true) {
    std::ifstream file(device / name);
    std::string value;
    std::getline(file, value);
    if (lowerCase) {
        for (char &c : value) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return value;
}

// The tty node that the device's CDC-ACM interface made: sysfs puts it under the
// interface's tty folder (or, in some trees, right under the interface).
std::string serialPortOf(const fs::path &device) {
    std::vector<std::string> names;
    for (const fs::path &interface : entriesOf(device)) {
        // Interface folders have a colon in their name, as in 1-2:1.0; other children of the
        // device are passed over.
        if (interface.filename().string().find(':') == std::string::npos) continue;
        for (const fs::path &folder : {interface / "tty", interface}) {
            for (const fs::path &entry : entriesOf(folder)) {
                const std::string name = entry.filename().string();
                // The interface folder itself contains the folder "tty", which is not a port.
                if (name.rfind("tty", 0) == 0 && name != "tty") names.push_back(name);
            }
        }
    }
    if (names.empty()) return {};
    std::sort(names.begin(), names.end());
    return "/dev/" + names.front();
}

}  // namespace

std::vector<UsbPrinter> attachedUsbPrinters(const std::string &usbDevicesFolder) {
    std::vector<UsbPrinter> printers;
    for (const fs::path &device : entriesOf(usbDevicesFolder)) {
        if (attribute(device, "idVendor") != kVendor) continue;
        const std::string product = attribute(device, "idProduct");
        if (product == kPrinterProduct) {
            printers.push_back({UsbPrinter::Kind::Printer, attribute(device, "serial", false), {}});
        } else if (product == kVirtualComProduct) {
            // The port is still reported, with an empty path, when no tty node was found.
            printers.push_back({UsbPrinter::Kind::VirtualComPort, {}, serialPortOf(device)});
        }
    }
    return printers;
}

std::string serialUri(const std::string &serialPort) {
    return "serial:" + serialPort + "?baud=9600+bits=8+parity=none+flow=none";
}

}  // namespace varaset
