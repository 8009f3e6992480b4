/*
 * Works out reference bytes for the graphics tests from a pixel function, with small helpers for
 * byte strings, files and the global picture block. The image functions share packRows, each
 * passing its own row length and bit rule, and the raster frame is then derived from the expected
 * image buffer. No expected value is read back from a loaded picture.
 */
#include "picture_model.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ostrel.h"

namespace ostrel::test {
namespace {

// Needs a value of zero or more and a positive step: with step 32, 33 becomes 64 and 64 stays 64.
int roundUp(int value, int step) { return (value + step - 1) / step * step; }

// Rows of `rowBytes` bytes, the dot's bit set when `bitOf(x, y)` says so.
Bytes packRows(int rows, int rowBytes, const std::function<bool(int, int)> &bitOf) {
    Bytes out(static_cast<std::size_t>(rows) * static_cast<std::size_t>(rowBytes), 0);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < rowBytes * 8; ++x) {
            // The leftmost dot is the highest bit, so x = 9 sets 0x40 in byte 1 of its row.
            if (bitOf(x, y)) out[static_cast<std::size_t>(y * rowBytes + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return out;
}

}  // namespace

Bytes expectedImageBuffer(int width, int height, const PixelFunction &black) {
    // The range checks come first, so black() is asked only about dots inside the picture. A
    // 100x50 picture gives 56 rows of 16 bytes.
    return packRows(roundUp(height, 8), roundUp(width, 32) / 8,
                    [&](int x, int y) { return y >= height || x >= width || !black(x, y); });
}

Bytes expectedRasterFrame(int width, int height, const PixelFunction &black) {
    const int rowBytes = roundUp(width, 32) / 8;
    const Bytes image = expectedImageBuffer(width, height, black);
    Bytes frame = {0x1D, 0x44, 0x01};
    // Only the picture's own rows get a record, not the white rows added to reach a multiple of 8.
    for (int y = 0; y < height; ++y) {
        auto row = image.begin() + y * rowBytes;
        // The row length has a single byte here, so rowBytes must stay at 255 or below.
        frame.insert(frame.end(), {0x15, 0x01, 0x16, static_cast<std::uint8_t>(rowBytes)});
        // The frame uses 1 for black, the reverse of the image buffer, so filler turns into 0.
        for (int i = 0; i < rowBytes; ++i) frame.push_back(static_cast<std::uint8_t>(~row[i]));
    }
    frame.insert(frame.end(), {0x1D, 0x44, 0x00});
    return frame;
}

Bytes expectedDownloadImage(int width, int height, const PixelFunction &black, int number) {
    const int realByte = (width + 7) / 8;
    // Row length and height go low byte first: height 300 becomes 0x2C, 0x01. Only the low byte of
    // number is kept.
    Bytes image = {0x1B,
                   0xFE,
                   static_cast<std::uint8_t>(number & 0xFF),
                   static_cast<std::uint8_t>(realByte & 0xFF),
                   static_cast<std::uint8_t>(realByte >> 8),
                   static_cast<std::uint8_t>(height & 0xFF),
                   static_cast<std::uint8_t>(height >> 8)};
    Bytes rows = packRows(height, realByte, [&](int x, int y) { return x < width && black(x, y); });
    image.insert(image.end(), rows.begin(), rows.end());
    return image;
}

Bytes expectedCpclGraphic(const std::string &keyword, int x, int y, int width, int height,
                          const PixelFunction &black) {
    const int rowBytes = roundUp(width, 32) / 8;
    Bytes command = bytesOf(keyword + " " + std::to_string(rowBytes) + " " + std::to_string(height) + " " +
                            std::to_string(x) + " " + std::to_string(y) + " ");
    Bytes rows = packRows(height, rowBytes, [&](int dx, int dy) { return dx < width && black(dx, dy); });
    return concat({command, rows, {'\r', '\n'}});
}

Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A file that cannot be opened gives an empty result, just like an empty file.
Bytes readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void releasePicture() {
    // A null buffer is fine here, so calling this twice does no harm. m_iWidth and m_iHeight keep
    // their old values.
    std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

}  // namespace ostrel::test
