/*
 * Sizes and writes raster frames: a start sequence, one record per row made of a four-byte head
 * and the row's bytes, and an end sequence. The caller allocates what rasterFrameLength returns
 * and passes it to writeRasterFrame, which does no bounds check, so the two must change together.
 */
#include "graphics/raster_frame_bytes.h"

#include <algorithm>
#include <iterator>

namespace ostrel::frame {

namespace {

constexpr unsigned char kFrameStart[] = {0x1D, 0x44, 0x01};
constexpr unsigned char kFrameEnd[] = {0x1D, 0x44, 0x00};
constexpr unsigned char kRowMark = 0x15;
constexpr unsigned char kRowLengthMark = 0x16;
// Every row of the picture gets a record of its own, all-black rows included: leaving
// those out would drop solid bands (a logo's border) from the print.
constexpr unsigned char kRowCount = 0x01;
// Must equal the number of bytes writeRasterFrame puts before each row: two marks, the row count
// and the row length.
constexpr std::size_t kRecordHead = 4;

}  // namespace

std::size_t rasterFrameLength(int rowBytes, int rowCount) {
    return sizeof kFrameStart + sizeof kFrameEnd +
           static_cast<std::size_t>(rowCount) * (static_cast<std::size_t>(rowBytes) + kRecordHead);
}

std::size_t writeRasterFrame(const unsigned char *rows, int rowBytes, std::size_t stride, int rowCount,
                             Polarity polarity, unsigned char *out) {
    unsigned char *at = std::copy(std::begin(kFrameStart), std::end(kFrameStart), out);
    const auto width = static_cast<std::size_t>(rowBytes);
    for (int row = 0; row < rowCount; ++row) {
        const unsigned char *bytes = rows + static_cast<std::size_t>(row) * stride;
        *at++ = kRowMark;
        *at++ = kRowCount;
        *at++ = kRowLengthMark;
        *at++ = static_cast<unsigned char>(rowBytes);
        if (polarity == Polarity::OneIsBlack) {
            at = std::copy(bytes, bytes + width, at);
        } else {
            // The ~ works on an int, so the cast keeps just the low byte: 0x0F, four black dots
            // and then four white, goes out as 0xF0.
            at = std::transform(bytes, bytes + width, at, [](unsigned char b) { return static_cast<unsigned char>(~b); });
        }
    }
    at = std::copy(std::begin(kFrameEnd), std::end(kFrameEnd), at);
    return static_cast<std::size_t>(at - out);
}

}  // namespace ostrel::frame
