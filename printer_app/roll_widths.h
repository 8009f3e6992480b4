// The rolls the printer takes and where the print head prints on each.
#pragma once

namespace mtxapp {

struct Roll {
    const char *driver;        // the driver's name
    const char *description;   // what the driver list shows
    int widthMm;               // the roll
    int printableDots;         // what the head prints across it, centred
};

inline constexpr Roll kRolls[] = {
    {"mtx-r410_80mm", "Vorn MTX-R410, 80 mm roll", 80, 576},
    {"mtx-r410_58mm", "Vorn MTX-R410, 58 mm roll", 58, 384},
};

// Receipt lengths: the shortest the cutter makes, the longest a job may run.
inline constexpr int kMinLengthMm = 25;
inline constexpr int kMaxLengthMm = 5000;

// The side margin of a roll in hundredths of a millimetre: the paper the head does not
// reach on either side of its printable width (203 dpi).
constexpr int sideMarginHundredths(const Roll &roll) {
    return (roll.widthMm * 100 - roll.printableDots * 2540 / 203) / 2;
}

}  // namespace mtxapp
