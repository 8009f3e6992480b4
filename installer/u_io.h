// The Windows version codes and texts, and the rule that turns the Windows version record
// into a code; a Windows platform feeds it, the others report a code of their own.
#pragma once

#include <functional>
#include <string>

namespace installer {

enum OsCode : int {
    COSUNKNOWN = -1,
    COSWIN95 = 0,
    COSWIN98 = 1,
    COSWIN98SE = 2,
    COSWINME = 3,
    COSWINNT = 4,
    COSWIN2000 = 5,
    COSXP = 6,
    COSXPPRO64 = 7,
    COSSERVER2003 = 8,
    COSHOMESERVER = 9,
    COSSERVER2003R2 = 10,
    COSWINVISTA = 11,
    COSSERVER2008 = 12,
    COSSERVER2008R2 = 13,
    COSWIN7 = 14,
    COSWIN8 = 15,
    COSWIN81 = 16,
    COSWIN10 = 17,
};

// "Unknown" for a negative code, else the code's short name ("Win10", "Win8.1", ...).
std::string _OSDesc(int code);

// The extended version record of Windows.
struct WindowsVersion {
    bool nt = true;            // the NT family, else the 9x family
    int major = 0;
    int minor = 0;
    std::string servicePack;   // the service-pack text
    int productType = 1;       // 1 workstation
};

// The code for a version record; `registryVersion` answers _GetRegisterCurrentVersion
// ("6.3", "10.0", or "-1"), asked only where the record claims 6.2.
int _GetOperatingSystem(const WindowsVersion &version, const std::function<std::string()> &registryVersion);

}  // namespace installer
