#include <windows.h>

#include <array>

#include "serial_port_presence.h"

namespace configurator {

// A COM name the system defines, whether or not someone holds the port open.
bool serialPortPresent(const std::string &device) {
    std::array<char, 512> target{};
    return QueryDosDeviceA(device.c_str(), target.data(), static_cast<DWORD>(target.size())) != 0;
}

}  // namespace configurator
