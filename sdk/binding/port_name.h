// Reading the port names that POS_Port_OpenA takes (private to the binding).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "binding/tool_binding.h"

namespace ostrel::binding {

struct SerialPort {
    std::string device;
    int speed = 9600;
    char parity = 'N';  // 'N', 'E' or 'O'
    int dataBits = 8;
    int stopBits = 1;
    bool operator==(const SerialPort &) const = default;
};

struct UsbPort {
    bool operator==(const UsbPort &) const = default;
};

struct NetworkPort {
    std::string host;
    int port = kDefaultNetworkPort;
    bool operator==(const NetworkPort &) const = default;
};

using PortName = std::variant<SerialPort, UsbPort, NetworkPort>;

// The port that `name` stands for under `portType`, or nothing when the type is unknown
// or the name is not one that type takes.
std::optional<PortName> parsePortName(std::string_view name, int portType);

}  // namespace ostrel::binding
