/*
 * Turns the text of a printer option into the name and port type for the binding's open call, and
 * takes such a choice apart again into a device path or a host and port. A choice holds only text,
 * so parsePortName runs both when the option is read and when its parts are wanted. Nothing is
 * opened here.
 */
#include "printer_option.h"

#include "binding/port_name.h"
#include "tool_binding.h"

namespace ostrel::binding {

// Where COMn leads differs: Linux names its serial devices otherwise.
#ifdef _WIN32
#define OSTREL_SERIAL_PORTS "PORT is COM1, COM2, ..."
#else
#define OSTREL_SERIAL_PORTS "PORT is COM1, COM2, ... for /dev/ttyS0, /dev/ttyS1, ... or a device path such as /dev/ttyACM0"
#endif

const char *const kPrinterOptionHelp =
    "The printer to use: usb (the default: the MTX-R410 on USB, \"KX-USB1\"), "
    "serial:PORT[:SPEED,PARITY,DATA,STOP] (" OSTREL_SERIAL_PORTS "; 9600,N,8,1 when not given), or net:HOST[:PORT] "
    "(the printer's Ethernet port, 9100 when not given).";

#undef OSTREL_SERIAL_PORTS

PrinterChoice defaultPrinter() { return {"KX-USB1", kPortUsb}; }

std::optional<PrinterChoice> parsePrinterOption(std::string_view wanted) {
    struct Kind {
        std::string_view prefix;
        int portType;
    };
    static constexpr Kind kKinds[] = {{"usb", kPortUsb}, {"serial", kPortSerial}, {"net", kPortNetwork}};
    // Without a colon the loop below would refuse this.
    if (wanted == "usb") return defaultPrinter();
    for (const Kind &kind : kKinds) {
        // The length test comes first so that the index stays inside the view; "network:x" fails
        // on its 'w'.
        if (wanted.size() <= kind.prefix.size() || wanted.substr(0, kind.prefix.size()) != kind.prefix ||
            wanted[kind.prefix.size()] != ':') {
            continue;
        }
        // Only the first colon splits: "serial:COM1:9600,N,8,1" leaves "COM1:9600,N,8,1".
        const std::string_view name = wanted.substr(kind.prefix.size() + 1);
        if (!parsePortName(name, kind.portType)) return std::nullopt;
        return PrinterChoice{std::string(name), kind.portType};
    }
    return std::nullopt;
}

std::optional<std::string> serialDeviceOf(const PrinterChoice &printer) {
    if (printer.portType != kPortSerial) return std::nullopt;
    const std::optional<PortName> port = parsePortName(printer.name, printer.portType);
    if (!port) return std::nullopt;
    // std::get throws on another alternative, so this relies on kPortSerial yielding a SerialPort.
    return std::get<SerialPort>(*port).device;
}

std::optional<NetworkEndpoint> networkEndpointOf(const PrinterChoice &printer) {
    if (printer.portType != kPortNetwork) return std::nullopt;
    const std::optional<PortName> port = parsePortName(printer.name, printer.portType);
    if (!port) return std::nullopt;
    const auto &network = std::get<NetworkPort>(*port);
    return NetworkEndpoint{network.host, network.port};
}

}  // namespace ostrel::binding
