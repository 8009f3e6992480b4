/*
 * Raw pixels are encoded in memory as PNG through libpng or as JPEG through libjpeg, and the
 * finished file comes back as a byte vector. Pixels are read as rows from the top, channels
 * interleaved, with no padding between rows. The Exif block is built by hand, byte by byte, and
 * the JPEG encoder embeds it when an orientation is asked for. A separate helper puts such bytes
 * on disk.
 */
#include "picture_files.h"

#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <stdexcept>

namespace ostrel::test {

std::vector<std::uint8_t> pngBytes(const Pixels &pixels, PngOptions options) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write failed");
    }
    // libpng hands over its output in pieces, and each is appended to `out`. No flush function is
    // needed for memory.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep bytes, png_size_t count) {
            auto *sink = static_cast<std::vector<std::uint8_t> *>(png_get_io_ptr(p));
            sink->insert(sink->end(), bytes, bytes + count);
        },
        nullptr);
    // Indexed by the channel count, 1 to 4; the entry for 0 only fills the slot.
    static const int kTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    const int depth = options.sixteenBits ? 16 : 8;
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), depth,
                 kTypes[pixels.channels], options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Seven passes for Adam7, otherwise one. Every pass is given all the full rows, and libpng
    // picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    // A row 5 pixels wide with 3 channels at 16 bits takes 5 * 3 * 2 = 30 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(pixels.width) * pixels.channels * (depth / 8);
    std::vector<std::uint8_t> row(rowBytes);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < pixels.height; ++y) {
            const std::uint8_t *source = pixels.data.data() + static_cast<std::size_t>(y) * pixels.width * pixels.channels;
            for (std::size_t i = 0; i < static_cast<std::size_t>(pixels.width) * pixels.channels; ++i) {
                if (depth == 16) {
                    // Repeating the byte widens the full range evenly: 0x80 becomes 0x8080 and
                    // 0xFF becomes 0xFFFF. It also makes the order of the two bytes irrelevant.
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

// Gives 44 bytes: a 6-byte prefix, an 8-byte TIFF header, a 2-byte entry count, two 12-byte
// entries and a 4-byte link. The helpers below write every number in the byte order that the
// header announces.
std::vector<std::uint8_t> exifWithOrientation(int orientation, bool littleEndian) {
    auto u16 = [&](std::vector<std::uint8_t> &v, unsigned value) {
        if (littleEndian) {
            v.push_back(value & 0xFF);
            v.push_back(value >> 8);
        } else {
            v.push_back(value >> 8);
            v.push_back(value & 0xFF);
        }
    };
    auto u32 = [&](std::vector<std::uint8_t> &v, std::uint32_t value) {
        if (littleEndian) {
            u16(v, value & 0xFFFF);
            u16(v, value >> 16);
        } else {
            u16(v, value >> 16);
            u16(v, value & 0xFFFF);
        }
    };
    std::vector<std::uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
    if (littleEndian) {
        exif.insert(exif.end(), {'I', 'I', 42, 0});
    } else {
        exif.insert(exif.end(), {'M', 'M', 0, 42});
    }
    // Offsets count from the TIFF header, so the 6-byte prefix is not included.
    u32(exif, 8);       // IFD0 right after the TIFF header
    u16(exif, 2);       // two entries: a resolution unit, then the orientation
    u16(exif, 0x0128);  // ResolutionUnit
    // Type 3 is a 16-bit value and the count is 1. The value fills the first two bytes of a
    // four-byte field, and a zero fills the rest, in either byte order.
    u16(exif, 3);
    u32(exif, 1);
    u16(exif, 2);
    u16(exif, 0);
    u16(exif, 0x0112);  // Orientation
    u16(exif, 3);
    u32(exif, 1);
    u16(exif, static_cast<unsigned>(orientation));
    u16(exif, 0);
    u32(exif, 0);  // no next IFD
    return exif;
}

std::vector<std::uint8_t> jpegBytes(const Pixels &pixels, JpegOptions options) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    // A null buffer makes jpeg_mem_dest() allocate its own with malloc and enlarge it as needed.
    // It belongs to the caller afterwards, which is why it is copied and freed at the end.
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(pixels.width);
    cinfo.image_height = static_cast<JDIMENSION>(pixels.height);
    cinfo.input_components = pixels.channels;
    cinfo.in_color_space = pixels.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; quality and progression
    // then adjust them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Extra markers must be written after jpeg_start_compress() and before the first scanline.
    if (options.orientation != 0) {
        const std::vector<std::uint8_t> exif = exifWithOrientation(options.orientation);
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library's row type is not const, though compression only reads the samples.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data.data() +
                                            static_cast<std::size_t>(cinfo.next_scanline) * pixels.width * pixels.channels);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

void writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    // An empty vector still creates an empty file, or truncates an existing one.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace ostrel::test
