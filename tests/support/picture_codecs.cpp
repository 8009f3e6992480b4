// The picture files written with libpng and libjpeg.
#include "picture_files.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

#include <stdexcept>

namespace ostrel::test {

// Encodes the pixels in memory and returns the complete PNG. The source rows are tightly packed
// with 8 bits per channel and 1 to 4 channels. A libpng error jumps back to the setjmp branch,
// which frees both structs and throws.
std::vector<std::uint8_t> pngBytes(const Pixels &pixels, PngOptions options) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write failed");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep bytes, png_size_t count) {
            auto *sink = static_cast<std::vector<std::uint8_t> *>(png_get_io_ptr(p));
            sink->insert(sink->end(), bytes, bytes + count);
        },
        nullptr);
    // Indexed by the channel count, so 3 channels give RGB; entry 0 only keeps the index direct.
    static const int kTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    const int depth = options.sixteenBits ? 16 : 8;
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), depth,
                 kTypes[pixels.channels], options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Gives 7 passes for Adam7 and 1 without interlacing. Each pass is handed every full row, and
    // libpng picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    const std::size_t rowBytes = static_cast<std::size_t>(pixels.width) * pixels.channels * (depth / 8);
    std::vector<std::uint8_t> row(rowBytes);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < pixels.height; ++y) {
            const std::uint8_t *source = pixels.data.data() + static_cast<std::size_t>(y) * pixels.width * pixels.channels;
            for (std::size_t i = 0; i < static_cast<std::size_t>(pixels.width) * pixels.channels; ++i) {
                // Repeating the byte scales 0..255 exactly onto 0..65535, and makes the byte order
                // irrelevant: 0x80 becomes 0x8080, 0xFF becomes 0xFFFF.
                if (depth == 16) {
                    row[2 * i] = source[i];
                    row[2 * i + 1] = source[i];
                } else {
                    row[i] = source[i];
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Encodes 1 channel as greyscale and otherwise expects 3 channels of RGB. The standard error
// manager ends the process on a fatal libjpeg error, so nothing is thrown here.
std::vector<std::uint8_t> jpegBytes(const Pixels &pixels, JpegOptions options) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and enlarges it as needed.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(pixels.width);
    cinfo.image_height = static_cast<JDIMENSION>(pixels.height);
    cinfo.input_components = pixels.channels;
    cinfo.in_color_space = pixels.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality and progression then
    // override them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // A marker must come after jpeg_start_compress and before the first scanline. Orientation 0
    // writes no Exif segment.
    if (options.orientation != 0) {
        const std::vector<std::uint8_t> exif = exifWithOrientation(options.orientation);
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data.data() +
                                            static_cast<std::size_t>(cinfo.next_scanline) * pixels.width * pixels.channels);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The size is final only after jpeg_finish_compress, and destroying the compressor leaves the
    // buffer to the caller, hence the copy and the free.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace ostrel::test
