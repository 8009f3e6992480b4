/*
 * Encodes a bitmap as a one-bit greyscale PNG in memory using libpng. encodePng() owns the buffers
 * and libpng structures, while writeImage() makes the calls that can fail and reports failure as
 * false. This way cleanup happens in one place before an exception is thrown.
 */
#include "render/png.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace vp {
namespace {

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::vector<std::uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

// Kept free of objects with destructors: libpng reports errors by longjmp.
bool writeImage(png_structp png, png_infop info, const Bitmap &image, std::uint8_t *row, std::size_t rowBytes,
                std::vector<std::uint8_t> *out) {
    // On an error libpng jumps back here with a nonzero value, so this has to come before the
    // calls below.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, appendToVector, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 1,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 8 dots per millimetre.
    png_set_pHYs(png, info, 8000, 8000, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        // In greyscale a set bit is white, so the row starts white and printed dots clear bits: x
        // = 10 clears 0x20 in byte 1.
        std::memset(row, 0xff, rowBytes);
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y)) row[static_cast<std::size_t>(x) >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Bitmap &image) {
    std::vector<std::uint8_t> out;
    // Rounds up to whole bytes: 9 dots need 2.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width + 7) / 8);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) throw std::runtime_error("png_create_write_struct failed");
    png_infop info = png_create_info_struct(png);
    bool written = info && writeImage(png, info, image, row.data(), row.size(), &out);
    // Runs on success and failure alike, and also frees png when info could not be created.
    png_destroy_write_struct(&png, &info);
    if (!written) throw std::runtime_error("PNG encoding failed");
    return out;
}

}  // namespace vp
