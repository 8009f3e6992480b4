// PNG and JPEG pictures written by the tests themselves with libpng and libjpeg, from
// pixels the test draws: grey, grey with alpha, RGB, RGBA; interlaced or not; JPEGs with
// an EXIF orientation and in progressive form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::test {

// Pixels top row first, `channels` 8-bit channels each: 1 grey, 2 grey and alpha, 3 RGB,
// 4 RGBA.
struct Pixels {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<std::uint8_t> data;

    Pixels() = default;
    Pixels(int w, int h, int c, std::uint8_t fill = 255)
        : width(w), height(h), channels(c), data(static_cast<std::size_t>(w) * h * c, fill) {}
    std::uint8_t *at(int x, int y) { return data.data() + (static_cast<std::size_t>(y) * width + x) * channels; }
};

struct PngOptions {
    bool interlaced = false;
    bool sixteenBits = false;
};
std::vector<std::uint8_t> pngBytes(const Pixels &pixels, PngOptions options = {});

struct JpegOptions {
    int quality = 95;
    bool progressive = false;
    int orientation = 0;  // 0: no EXIF block
};
// Grey (1 channel) or RGB (3 channels) pixels.
std::vector<std::uint8_t> jpegBytes(const Pixels &pixels, JpegOptions options = {});

// `jpeg` without the APPn segments (JFIF, EXIF, ...) that follow its start marker, as an
// encoder that writes none, or `jpegtran -copy none`, leaves a picture.
std::vector<std::uint8_t> withoutLeadingAppSegments(const std::vector<std::uint8_t> &jpeg);

// The APP1 segment data of an EXIF block holding only an orientation tag.
std::vector<std::uint8_t> exifWithOrientation(int orientation, bool littleEndian = true);

void writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes);

}  // namespace ostrel::test
