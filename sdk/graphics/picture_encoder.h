// A picture from any row source to the printer's bytes: scaled to the printed width,
// dithered, and sent as raster bit images (GS v 0) in bands of kBandRows rows, after the
// justification (ESC a) that places it. Streams: memory grows with the width only
// (private to the SDK).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "graphics/dither.h"
#include "graphics/image_source.h"

namespace ostrel::image {

inline constexpr int kPrintAreaDots = 576;
inline constexpr int kMaxPrintedRows = 65535;
// Rows per raster bit image: a full-width band is 18 KiB, which the printer takes whole.
inline constexpr int kBandRows = 256;

struct PrintOptions {
    int widthDots = 0;  // 0: the picture's own width, at most the print area
    int align = 0;      // 0 left, 1 centred, 2 right
    dither::Method method = dither::Method::FloydSteinberg;
    int dotGain = dither::kDefaultDotGain;
};

// Receives the bytes for the printer; false when they could not be sent.
using ByteSink = std::function<bool(const std::uint8_t *bytes, std::size_t count)>;

struct EncodeResult {
    Problem problem = Problem::None;
    bool sendFailed = false;
    int width = 0;   // printed size in dots
    int height = 0;
    int bands = 0;   // bands handed to the sink
    std::size_t bytes = 0;
};

// The printed size for `source` and `options`, or TooLarge when it passes kMaxPrintedRows.
Problem plannedSize(const RowSource &source, const PrintOptions &options, int &width, int &height);

// Encodes the whole picture into `sink`, band by band. A source that fails part-way
// leaves the bands before the failure sent.
EncodeResult encodePicture(RowSource &source, const PrintOptions &options, const ByteSink &sink);

}  // namespace ostrel::image
