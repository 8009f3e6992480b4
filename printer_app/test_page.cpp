/*
 * Computes a grey picture dot by dot and streams it through libpng, holding one row in memory.
 * writeTestPage sets the header and loops over the rows; greyAt decides each dot.
 */
#include "test_page.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace mtxapp {

namespace {

constexpr unsigned kFrame = 4;  // dots

std::uint8_t greyAt(unsigned x, unsigned y, unsigned width) {
    const bool frame = x < kFrame || y < kFrame || x >= width - kFrame || y >= kTestPageRows - kFrame;
    if (frame) return 0;
    // At 576 dots the ramp runs from 1 at x = 4 to 253 at x = 571; the frame covers its ends.
    if (y < kTestPageRows / 2) return static_cast<std::uint8_t>(x * 255 / (width - 1));
    return ((x / 8 + y / 8) % 2 == 0) ? 0 : 255;
}

}  // namespace

bool writeTestPage(std::FILE *file, unsigned widthDots) {
    // More than 8 dots keeps width - kFrame from wrapping and the ramp's divisor above zero.
    if (file == nullptr || widthDots <= 2 * kFrame) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, widthDots, kTestPageRows, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 203 dpi, so that the page prints dot for dot.
    png_set_pHYs(png, info, 7992, 7992, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    std::vector<png_byte> row(widthDots);
    for (unsigned y = 0; y < kTestPageRows; ++y) {
        for (unsigned x = 0; x < widthDots; ++x) row[x] = greyAt(x, y, widthDots);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushing brings out write errors still held back by the stdio buffer; the file stays open
    // for the caller.
    return std::fflush(file) == 0;
}

}  // namespace mtxapp
