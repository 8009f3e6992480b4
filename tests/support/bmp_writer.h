// BMP pictures made by the tests themselves: two-colour pictures of any size from a pixel
// function, 8-bit and 24-bit pictures, and every header field open to change, so that
// crafted and broken files are one line each.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::test {

// Answers whether the dot at column x of row y (0 = top row) is black.
using PixelFunction = std::function<bool(int x, int y)>;

struct BmpHeaderFields {
    std::uint8_t type[2] = {'B', 'M'};
    std::int32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::int32_t bfOffBits = 0;
    std::int32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 1;
    std::int32_t biCompression = 0;
    std::int32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 2835;
    std::int32_t biYPelsPerMeter = 2835;
    std::int32_t biClrUsed = 0;
    std::int32_t biClrImportant = 0;
};

// A BMP file in parts. The makers fill every field consistently; a test then changes
// what it wants and takes bytes(), which writes the fields exactly as they are.
struct BmpFile {
    BmpHeaderFields header;
    std::vector<std::uint8_t> extraInfo;    // after the 40-byte info header (a longer header)
    std::vector<std::uint8_t> colourTable;  // between the headers and the rows
    std::vector<std::uint8_t> rows;         // as stored: bottom row first, rows padded to 4 bytes

    std::vector<std::uint8_t> bytes() const;
    // Writes bytes() to `path` and returns the path.
    std::string writeTo(const std::string &path) const;
};

// Bytes per stored row of a picture `width` dots wide at `bitCount` bits per pixel.
int bmpRowBytes(int width, int bitCount);

// A two-colour picture: black dots are stored as 0 bits, white as 1, with a colour table
// of black then white. The filler bits past the width are set to `fillBit`.
BmpFile oneBitBmp(int width, int height, const PixelFunction &black, int fillBit = 0);
// An 8-bit grey picture (256-entry table) and a 24-bit picture, black dots 0, white 255.
BmpFile eightBitBmp(int width, int height, const PixelFunction &black);
BmpFile twentyFourBitBmp(int width, int height, const PixelFunction &black);

// Updates bfSize, bfOffBits and biSizeImage to the parts' current sizes.
void recomputeSizes(BmpFile &file);

// Pixel functions for the tests.
bool checkerboard(int x, int y);
bool allBlack(int x, int y);
bool allWhite(int x, int y);
// Uneven dots with no repeating row or column, so that swapped rows or columns show.
bool scattered(int x, int y);

}  // namespace ostrel::test
