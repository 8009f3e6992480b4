// The printer a desktop tool is told to use on its command line ("--printer PRINTER"),
// turned into the name and port type of the binding's open call.
//   usb[:NAME]          NAME defaults to "KX-USB1"
//   serial:NAME         NAME as the serial port type takes it, e.g. "COM1:9600,N,8,1",
//                       "/dev/ttyACM0" or "/dev/ttyUSB0:19200,N,8,1"
//   net:HOST[:PORT]     the printer's Ethernet port (9100 unless PORT is given)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::binding {

struct PrinterChoice {
    std::string name;
    int portType = 0;
    bool operator==(const PrinterChoice &) const = default;
};

// The tools' default: the USB printer.
PrinterChoice defaultPrinter();

// Nothing when the kind is unknown or the name is one its port type refuses.
std::optional<PrinterChoice> parsePrinterOption(std::string_view wanted);

// The device node of a serial printer ("/dev/ttyS0" for "COM1:9600,N,8,1"), and the
// host and port of a network printer; nothing for a choice of another type.
std::optional<std::string> serialDeviceOf(const PrinterChoice &printer);
struct NetworkEndpoint {
    std::string host;
    int port = 0;
};
std::optional<NetworkEndpoint> networkEndpointOf(const PrinterChoice &printer);

// What --help says about PRINTER.
extern const char *const kPrinterOptionHelp;

}  // namespace ostrel::binding
