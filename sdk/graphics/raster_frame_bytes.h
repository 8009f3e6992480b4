// The raster frame's bytes for rows the caller holds, with no picture globals: the SDK's
// MakeCmdBuffer builds its frame from the image buffer with it, and the raster job its
// bands (private to the SDK; the drivers link the static library).
#pragma once

#include <cstddef>

namespace ostrel::frame {

// A row record carries its length in one byte.
inline constexpr int kMaxRowBytes = 255;

// What a 1 bit of the rows stands for: the image buffer keeps the BMP's polarity (a 0 bit
// is a black dot), the print drivers' rows have 1 for a black dot; the frame carries 1.
enum class Polarity { ZeroIsBlack, OneIsBlack };

// The frame's length for `rowCount` rows of `rowBytes` bytes (1..kMaxRowBytes).
std::size_t rasterFrameLength(int rowBytes, int rowCount);

// Writes the frame for `rows` rows, top row first, each the first `rowBytes` bytes of
// `stride` (>= rowBytes), into `out` (rasterFrameLength bytes); returns its length.
std::size_t writeRasterFrame(const unsigned char *rows, int rowBytes, std::size_t stride, int rowCount,
                             Polarity polarity, unsigned char *out);

}  // namespace ostrel::frame
