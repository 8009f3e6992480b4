/*
 * Edits and builds picture bytes by hand, without a codec: it cuts the application segments off
 * the front of a JPEG, composes an Exif payload in either byte order, and saves bytes to disk. The
 * payload starts at its Exif signature, so the JPEG writer adds the marker and length.
 */
#include <algorithm>
#include "picture_files.h"

#include <cstdio>
#include <stdexcept>

namespace ostrel::test {

std::vector<std::uint8_t> withoutLeadingAppSegments(const std::vector<std::uint8_t> &jpeg) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] >= 0xE0 && jpeg[at + 1] <= 0xEF) {
        // The stored length counts its own two bytes but not the marker: a length of 16 moves from
        // 2 to 20.
        at += 2 + (static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    }
    std::vector<std::uint8_t> out = jpeg;
    // A length running past the end is clamped, so everything after the first two bytes goes.
    out.erase(out.begin() + 2, out.begin() + static_cast<std::ptrdiff_t>(std::min(at, jpeg.size())));
    return out;
}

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
    u32(exif, 8);       // IFD0 right after the TIFF header
    u16(exif, 2);       // two entries: a resolution unit, then the orientation
    u16(exif, 0x0128);  // ResolutionUnit
    u16(exif, 3);
    u32(exif, 1);
    u16(exif, 2);
    u16(exif, 0);
    u16(exif, 0x0112);  // Orientation
    u16(exif, 3);
    u32(exif, 1);
    // A 16-bit value sits first in the four-byte value field in both byte orders, so the padding
    // follows it.
    u16(exif, static_cast<unsigned>(orientation));
    u16(exif, 0);
    u32(exif, 0);  // no next IFD
    return exif;
}

void writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace ostrel::test
