/*
 * Turns a port's textual name into a typed description of a serial, USB or network port.
 * parsePortName picks the grammar from the port type, and the helpers below it cut the text into
 * views and check each piece. A malformed piece makes the whole name yield nullopt, not a partly
 * filled port.
 */
#include "binding/port_name.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "binding/serial_device.h"
#include "binding/tool_binding.h"

namespace ostrel::binding {

namespace {

// Line speeds the SDK's serial transport can set.
constexpr int kSpeeds[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int kHighestComPort = 256;

// The whole text must be a number: "80x" fails because parsing stops early. Nine digits at most
// always fit an int. A minus sign does parse, so callers check the lower bound themselves.
std::optional<int> decimal(std::string_view text) {
    int value = 0;
    if (text.empty() || text.size() > 9) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Empty fields are kept, so "9600,,8,1" still gives four parts. The parts are views into the
// caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
           });
}

// "<speed>,<parity>,<data bits>,<stop bits>" into `port`.
bool readLineSettings(std::string_view text, SerialPort &port) {
    std::vector<std::string_view> fields = split(text, ',');
    if (fields.size() != 4) return false;
    std::optional<int> speed = decimal(fields[0]);
    std::optional<int> dataBits = decimal(fields[2]);
    std::optional<int> stopBits = decimal(fields[3]);
    if (!speed || std::find(std::begin(kSpeeds), std::end(kSpeeds), *speed) == std::end(kSpeeds)) return false;
    if (fields[1].size() != 1) return false;
    char parity = fields[1][0];
    if (parity >= 'a' && parity <= 'z') parity = static_cast<char>(parity - 32);
    if (parity != 'N' && parity != 'E' && parity != 'O') return false;
    if (!dataBits || (*dataBits != 7 && *dataBits != 8)) return false;
    if (!stopBits || (*stopBits != 1 && *stopBits != 2)) return false;
    // Written only after every field has passed, so a refused text leaves `port` untouched;
    // "9600,n,8,1" stores parity 'N'.
    port.speed = *speed;
    port.parity = parity;
    port.dataBits = *dataBits;
    port.stopBits = *stopBits;
    return true;
}

// An absolute path is taken as it stands. Otherwise "com3" gives number 3, while "COM0", "COM03"
// and "COM257" are refused; the length test comes first so that port[3] exists.
std::optional<std::string> deviceOf(std::string_view port) {
    if (!port.empty() && port.front() == '/') return std::string(port);
    if (port.size() < 4 || !equalsIgnoringCase(port.substr(0, 3), "COM")) return std::nullopt;
    std::optional<int> number = decimal(port.substr(3));
    if (!number || *number < 1 || *number > kHighestComPort || port[3] == '0') return std::nullopt;
    return comPortDevice(*number);
}

std::optional<PortName> serialPort(std::string_view name) {
    SerialPort port;
    std::string_view device = name;
    // Device paths may hold colons themselves (/dev/serial/by-path/...-usb-0:1.4:1.0):
    // only a last part with commas is taken for line settings.
    std::size_t colon = name.rfind(':');
    // "COM1:9600,E,7,2" splits into the device "COM1" and its settings. Without settings, `port`
    // keeps the defaults of SerialPort.
    if (colon != std::string_view::npos && name.substr(colon + 1).find(',') != std::string_view::npos) {
        if (!readLineSettings(name.substr(colon + 1), port)) return std::nullopt;
        device = name.substr(0, colon);
    }
    std::optional<std::string> path = deviceOf(device);
    if (!path) return std::nullopt;
    port.device = *path;
    return port;
}

std::optional<PortName> networkPort(std::string_view name) {
    NetworkPort port;
    std::string_view host = name;
    std::size_t colon = name.find(':');
    if (colon != std::string_view::npos) {
        // The split is at the first colon, so a second one lands in the number and decimal refuses
        // the name. Without a colon the default port number stays.
        std::optional<int> number = decimal(name.substr(colon + 1));
        if (!number || *number < 1 || *number > 65535) return std::nullopt;
        port.port = *number;
        host = name.substr(0, colon);
    }
    if (host.empty()) return std::nullopt;
    port.host = std::string(host);
    return port;
}

}  // namespace

std::optional<PortName> parsePortName(std::string_view name, int portType) {
    // A C string ends at its first NUL, so a name holding one could be read as a shorter name
    // later.
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    switch (portType) {
        case kPortSerial:
            return serialPort(name);
        case kPortUsb:
            if (equalsIgnoringCase(name, "KX-USB1")) return UsbPort{};
            return std::nullopt;
        case kPortNetwork:
            return networkPort(name);
        default:
            return std::nullopt;
    }
}

}  // namespace ostrel::binding
