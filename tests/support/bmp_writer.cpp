/*
 * Builds small BMP images in memory from a function that says which dots are black, and turns them
 * into file bytes. Each builder fills in the header, a colour table where the depth needs one, and
 * the padded rows, then calls recomputeSizes last because offset and sizes depend on the other
 * parts. The parts stay separate in BmpFile until bytes() joins them in file order, so a caller
 * can change one before writeTo saves the result.
 */
#include "bmp_writer.h"

#include <fstream>
#include <stdexcept>

namespace ostrel::test {
namespace {

// Low byte first, as BMP requires, whatever the byte order of the host: 24 becomes 18 00 in hex.
void put16(std::vector<std::uint8_t> &out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Goes through an unsigned value so that negative numbers shift cleanly: -1 gives four FF bytes,
// and 1078 (0x436) gives 36 04 00 00.
void put32(std::vector<std::uint8_t> &out, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

// Fills the stored rows, bottom row first, with `putDot` writing each dot.
template <typename PutDot>
std::vector<std::uint8_t> storedRows(int width, int height, int bitCount, PutDot putDot) {
    const int rowBytes = bmpRowBytes(width, bitCount);
    // Starting from zeros leaves the padding at the end of each row clear, and lets putDot set
    // single bits with OR.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height), 0);
    for (int stored = 0; stored < height; ++stored) {
        std::uint8_t *row = rows.data() + static_cast<std::size_t>(stored) * static_cast<std::size_t>(rowBytes);
        // Callers count y from the top, the file from the bottom: with a height of 3, stored row 0
        // holds y = 2.
        const int y = height - 1 - stored;
        for (int x = 0; x < width; ++x) putDot(row, x, y);
    }
    return rows;
}

// The size and offset fields are not valid yet; they need recomputeSizes once the table and rows
// are in place.
BmpFile withHeader(int width, int height, int bitCount) {
    BmpFile file;
    file.header.biWidth = width;
    file.header.biHeight = height;
    file.header.biBitCount = static_cast<std::uint16_t>(bitCount);
    return file;
}

}  // namespace

// Rounds each row up to a multiple of four bytes. Ten dots at 1 bit take 4 bytes; three dots at 24
// bits need 9 bytes and take 12.
int bmpRowBytes(int width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

// Writes field by field instead of copying the struct, so compiler padding cannot slip in. The
// order is the file layout: 14 bytes of file header, then 40 of image header. Sizes are written as
// they stand and are not recalculated here.
std::vector<std::uint8_t> BmpFile::bytes() const {
    std::vector<std::uint8_t> out;
    out.push_back(header.type[0]);
    out.push_back(header.type[1]);
    put32(out, header.bfSize);
    put16(out, header.bfReserved1);
    put16(out, header.bfReserved2);
    put32(out, header.bfOffBits);
    put32(out, header.biSize);
    put32(out, header.biWidth);
    put32(out, header.biHeight);
    put16(out, header.biPlanes);
    put16(out, header.biBitCount);
    put32(out, header.biCompression);
    put32(out, header.biSizeImage);
    put32(out, header.biXPelsPerMeter);
    put32(out, header.biYPelsPerMeter);
    put32(out, header.biClrUsed);
    put32(out, header.biClrImportant);
    out.insert(out.end(), extraInfo.begin(), extraInfo.end());
    out.insert(out.end(), colourTable.begin(), colourTable.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

std::string BmpFile::writeTo(const std::string &path) const {
    const auto data = bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    // Flushing first brings out errors that buffering would hide, and a file that could not be
    // opened fails here too.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
    return path;
}

// Call again after changing extraInfo, colourTable or rows. The data offset is 14 + 40 plus what
// lies before the rows: 62 for a two-colour table, 1078 for 256 colours.
void recomputeSizes(BmpFile &file) {
    const auto headers = static_cast<std::int32_t>(14 + 40 + file.extraInfo.size() + file.colourTable.size());
    file.header.bfOffBits = headers;
    file.header.bfSize = headers + static_cast<std::int32_t>(file.rows.size());
    file.header.biSizeImage = static_cast<std::int32_t>(file.rows.size());
}

BmpFile oneBitBmp(int width, int height, const PixelFunction &black, int fillBit) {
    BmpFile file = withHeader(width, height, 1);
    // Entry 0 is black and entry 1 white, so a set bit means a white dot and black dots stay at
    // zero. The leftmost dot is the highest bit of its byte.
    file.colourTable = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00};
    const int rowBytes = bmpRowBytes(width, 1);
    file.rows = storedRows(width, height, 1, [&](std::uint8_t *row, int x, int y) {
        if (!black(x, y)) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    });
    // Sets the unused bits behind the last dot, to show whether a reader wrongly takes them for
    // image data. At width 10 a row has 32 bits, so bits 10 to 31 are set.
    if (fillBit != 0) {
        for (int stored = 0; stored < height; ++stored) {
            std::uint8_t *row = file.rows.data() + static_cast<std::size_t>(stored) * static_cast<std::size_t>(rowBytes);
            for (int x = width; x < rowBytes * 8; ++x) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    recomputeSizes(file);
    return file;
}

// The table maps each index to the grey of the same value, so 0x00 and 0xFF in the rows are black
// and white directly.
BmpFile eightBitBmp(int width, int height, const PixelFunction &black) {
    BmpFile file = withHeader(width, height, 8);
    for (int grey = 0; grey < 256; ++grey) {
        const auto g = static_cast<std::uint8_t>(grey);
        file.colourTable.insert(file.colourTable.end(), {g, g, g, 0});
    }
    file.header.biClrUsed = 256;
    file.rows = storedRows(width, height, 8,
                           [&](std::uint8_t *row, int x, int y) { row[x] = black(x, y) ? 0x00 : 0xFF; });
    recomputeSizes(file);
    return file;
}

// Dots carry their own colour, so there is no table and the rows start at byte 54. All three bytes
// are equal, which makes the channel order irrelevant.
BmpFile twentyFourBitBmp(int width, int height, const PixelFunction &black) {
    BmpFile file = withHeader(width, height, 24);
    file.rows = storedRows(width, height, 24, [&](std::uint8_t *row, int x, int y) {
        const std::uint8_t value = black(x, y) ? 0x00 : 0xFF;
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = value;
    });
    recomputeSizes(file);
    return file;
}

bool checkerboard(int x, int y) { return (x + y) % 2 == 0; }
bool allBlack(int, int) { return true; }
bool allWhite(int, int) { return false; }
// An uneven pattern that repeats every five dots in both directions. Swapping the axes changes it:
// (2, 0) gives 14 % 5 = 4, white, while (0, 2) gives 26 % 5 = 1, black.
bool scattered(int x, int y) { return (x * 7 + y * 13 + x * y) % 5 < 2; }

}  // namespace ostrel::test
