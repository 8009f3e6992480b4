// The serial line settings that the program on the far side of the pseudo-terminal chose.
#pragma once

#include <cstdint>
#include <span>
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
// Bytes sent with fewer than 8 data bits lose their high bits on the line.
void applyCharacterSize(const LineSettings &settings, std::span<std::uint8_t> bytes);

}  // namespace vp
