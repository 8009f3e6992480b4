// Where the MTX-R410 is on USB, from the bus's own device list in sysfs: vendor 0483 with
// product 5720 (a USB printer, reached through CUPS's usb backend) or 5740 (a virtual COM
// port, reached through the serial port its CDC-ACM interface made), as the configurator
// finds it.
#pragma once

#include <string>
#include <vector>

namespace varaset {

struct UsbPrinter {
    enum class Kind { Printer, VirtualComPort };
    Kind kind = Kind::Printer;
    std::string serialNumber;  // the USB serial number, for a printer; may be empty
    std::string serialPort;  // the port's device node, for a virtual COM port; may be empty
};

// The MTX-R410s attached, in the bus's enumeration order (device names sorted).
std::vector<UsbPrinter> attachedUsbPrinters(const std::string &usbDevicesFolder = "/sys/bus/usb/devices");

// The serial backend's URI for a virtual COM port at the configurator's 9600,N,8,1.
std::string serialUri(const std::string &serialPort);

}  // namespace varaset
