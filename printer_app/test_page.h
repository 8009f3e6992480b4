// The printer's test page: a PNG as wide as the roll's printable dots, with a frame at its
// edges (where the head's first and last dots print), a grey ramp (the dither) and a
// checkerboard of 8-dot squares (each dot of the head in turn).
#pragma once

#include <cstdio>

namespace mtxapp {

inline constexpr unsigned kTestPageRows = 240;

// Writes the page as a PNG to `file`; false when it cannot be written.
bool writeTestPage(std::FILE *file, unsigned widthDots);

}  // namespace mtxapp
