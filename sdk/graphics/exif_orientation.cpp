/*
 * Finds the orientation value in an EXIF block by walking its TIFF header and first directory, and
 * maps display pixels to stored ones. exifOrientation answers 1, the upright case, for whatever it
 * cannot read, so its caller needs no error path. storedPosition takes that value and tells which
 * stored pixel belongs at a display position.
 */
#include "graphics/exif_orientation.h"

#include <cstring>

namespace ostrel::image {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kExifHeaderSize = 6;  // "Exif\0\0"
constexpr std::size_t kEntrySize = 12;

struct TiffReader {
    const std::uint8_t *tiff;
    std::size_t size;
    bool littleEndian;

    bool u16(std::size_t at, std::uint16_t &value) const {
        // Offsets come from the data itself. Testing at > size first keeps size - at from
        // wrapping.
        if (at > size || size - at < 2) return false;
        value = littleEndian ? static_cast<std::uint16_t>(tiff[at] | tiff[at + 1] << 8)
                             : static_cast<std::uint16_t>(tiff[at] << 8 | tiff[at + 1]);
        return true;
    }
    bool u32(std::size_t at, std::uint32_t &value) const {
        std::uint16_t a = 0;
        std::uint16_t b = 0;
        if (!u16(at, a) || !u16(at + 2, b)) return false;
        // The halves follow the byte order too: in a little-endian block the first one is the low
        // half.
        value = littleEndian ? (std::uint32_t{b} << 16 | a) : (std::uint32_t{a} << 16 | b);
        return true;
    }
};

}  // namespace

int exifOrientation(const std::uint8_t *data, std::size_t size) {
    // The 8 extra bytes are the TIFF header, so the mark comparisons below stay inside the data.
    if (data == nullptr || size < kExifHeaderSize + 8 || std::memcmp(data, "Exif\0\0", kExifHeaderSize) != 0) return 1;
    TiffReader reader{data + kExifHeaderSize, size - kExifHeaderSize, false};
    if (std::memcmp(reader.tiff, "II*\0", 4) == 0) {
        reader.littleEndian = true;
    } else if (std::memcmp(reader.tiff, "MM\0*", 4) != 0) {
        return 1;
    }
    std::uint32_t ifd = 0;
    std::uint16_t entries = 0;
    if (!reader.u32(4, ifd) || !reader.u16(ifd, entries)) return 1;
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entries follow the 2-byte count: with ifd = 8, entry 0 starts at 10 and entry 1 at 22.
        const std::size_t entry = std::size_t{ifd} + 2 + i * kEntrySize;
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::uint16_t value = 0;
        if (!reader.u16(entry, tag) || !reader.u16(entry + 2, type) || !reader.u16(entry + 8, value)) return 1;
        if (tag == kOrientationTag) return type == kShortType && value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// Each orientation names where the stored picture's first row and first column go on
// display (TIFF's definition); the mapping follows from that.
StoredPosition storedPosition(int orientation, int x, int y, int storedWidth, int storedHeight) {
    switch (orientation) {
        case 2: return {storedWidth - 1 - x, y};                     // first row top, first column right
        case 3: return {storedWidth - 1 - x, storedHeight - 1 - y};  // bottom, right
        case 4: return {x, storedHeight - 1 - y};                    // bottom, left
        case 5: return {y, x};                                       // left, top
        // For a stored 4 x 3 picture, display (0, 0) reads column 0, row 2, and display (2, 3)
        // reads column 3, row 0.
        case 6: return {y, storedHeight - 1 - x};                    // right, top
        case 7: return {storedWidth - 1 - y, storedHeight - 1 - x};  // right, bottom
        case 8: return {storedWidth - 1 - y, x};                     // left, bottom
        default: return {x, y};
    }
}

}  // namespace ostrel::image
