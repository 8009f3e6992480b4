// The Windows version code from the system's version record and registry, and the 64-bit
// test: a 64-bit build runs on 64-bit Windows only; a 32-bit one asks IsWow64Process.
#pragma once

#include <string>

#include "platform/system_info.h"

namespace installer::win {

// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion: "CurrentVersion", or
// "10.0" when that is "6.3" and "ProductName" holds "10"; "-1" when the key cannot be read.
std::string _GetRegisterCurrentVersion();

class WindowsSystem final : public SystemInfo {
public:
    int operatingSystem() override;
    // Throws "Invalid handle" when the system cannot answer.
    bool is64() override;
    std::string describe(int code) override;
};

}  // namespace installer::win
