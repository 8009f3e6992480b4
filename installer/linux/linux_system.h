// The system as a Linux user reads it: "Linux" and the kernel's version ("Detectado Linux
// 6.1-64"), 64-bit when the machine is. Linux has no Windows version code: it reports the
// unrecognised code, which reads the program sections of the latest systems ("[execW7]",
// "[execW764]" on 64-bit machines).
#pragma once

#include "platform/system_info.h"

namespace installer {

class LinuxSystem final : public SystemInfo {
public:
    int operatingSystem() override;
    bool is64() override;
    std::string describe(int code) override;
};

// "Linux" and the first two numbers of a kernel release ("6.1.0-18-amd64" gives Linux 6.1).
std::string linuxDescription(const std::string &release);

}  // namespace installer
