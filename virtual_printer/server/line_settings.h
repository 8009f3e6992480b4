// The serial line settings that the program on the far side of the pseudo-terminal chose.
// A pseudo-terminal carries bytes unchanged whatever the settings (the kernel keeps it at
// 8 data bits without parity), so the printer takes them as the line's settings and
// reports them when they change.
#pragma once

#include <string>

namespace vp {

struct LineSettings {
    unsigned baud = 0;
    int dataBits = 8;
    char parity = 'N';  // N, E or O
    int stopBits = 1;

    bool operator==(const LineSettings &) const = default;
};

// Reads the settings of the slave side through the master.
LineSettings readLineSettings(int ptyMaster);
std::string describe(const LineSettings &settings);

}  // namespace vp
