#include <windows.h>

#include <array>

#include "serial_port_presence.h"

namespace configurator {

// A COM name the system defines, whether or not someone holds the port open. The device
// list answers without touching the port; an open that asks for no access at all answers
// for a port the list does not name (Wine lists only the ports it knew when it started).
bool serialPortPresent(const std::string &device) {
    std::array<char, 512> target{};
    if (QueryDosDeviceA(device.c_str(), target.data(), static_cast<DWORD>(target.size())) != 0) return true;
    HANDLE port = CreateFileA(("\\\\.\\" + device).c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port != INVALID_HANDLE_VALUE) {
        CloseHandle(port);
        return true;
    }
    const DWORD error = GetLastError();
    // Held by the printer's session, or by another program.
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

}  // namespace configurator
