// Turning grey rows into printer dots, one row at a time: the SDK's pictures and the grey
// pages of the print drivers go through this one unit. Memory grows with the width only.
// Rows are linear luminance (see luminance.h) or 8-bit sRGB-coded grey; out come packed
// dots, the most significant bit the leftmost dot, 1 a black dot, as the raster commands
// carry them (private to the SDK; the drivers link the static library).
#pragma once

#include <cstdint>
#include <vector>

namespace ostrel::dither {

enum class Method {
    FloydSteinberg = 0,  // error diffusion, serpentine
    Threshold = 1,       // black where the ink coverage passes one half
    Ordered = 2,         // 8 x 8 Bayer matrix
    Atkinson = 3,        // error diffusion that drops a quarter of the error: crisper, lighter shadows
};
inline constexpr int kMethodCount = 4;

// Dot gain compensation, in percent: how much darker than it should a 50 % dot pattern
// prints because the dots spread. 0 turns the compensation off.
inline constexpr int kMinDotGain = 0;
inline constexpr int kMaxDotGain = 40;
inline constexpr int kDefaultDotGain = 10;

// The share of dots (0..1) the ditherer aims at for a linear luminance (0..1) under
// `dotGainPercent`: 1 - luminance without gain, fewer dots with it. The paper then shows
// the luminance asked for, under the model that a share c of dots prints as
// 1 - (1 - c)^k dark, k chosen so that c = 0.5 prints as 0.5 + gain.
double targetCoverage(double luminance, int dotGainPercent);

class RowDitherer {
public:
    // width >= 1; dotGainPercent within kMinDotGain..kMaxDotGain.
    RowDitherer(int width, Method method, int dotGainPercent);

    int width() const { return width_; }
    static int packedRowBytes(int width) { return (width + 7) / 8; }

    // One row, top row first: `luminance` holds width() values (0 black, 65535 white);
    // `dots` receives packedRowBytes(width()) bytes, the bits past the width 0.
    void ditherLuminanceRow(const std::uint16_t *luminance, std::uint8_t *dots);
    // The same for 8-bit grey coded like sRGB (0 black, 255 white), as CUPS and PAPPL
    // hand over grey pages.
    void ditherGreyRow(const std::uint8_t *grey, std::uint8_t *dots);
    // The same for RGBA pixels over white paper (4 bytes each): the dots their luminance
    // row gives.
    void ditherRgbaRow(const std::uint8_t *rgba, std::uint8_t *dots);
    // Starts again as a new ditherer of the same width, method and gain: the next row is
    // row 0, and no error is carried into it.
    void restart();

private:
    template <typename LuminanceAt>
    void diffuseFloydSteinberg(LuminanceAt luminanceAt, std::uint8_t *dots);
    void diffuseAtkinson(const std::uint16_t *luminance, std::uint8_t *dots);
    void applyThreshold(const std::uint16_t *luminance, std::uint8_t *dots) const;
    void applyOrdered(const std::uint16_t *luminance, std::uint8_t *dots) const;

    int width_;
    Method method_;
    long row_ = 0;
    std::vector<std::int16_t> coverageOf_;     // luminance >> 4 -> ink coverage, 0..kFullInk
    std::vector<std::int32_t> errors_[3];      // this row and the next two, padded by 2 each side
    std::vector<std::int32_t> rowErrors_;      // Floyd-Steinberg: each dot's error in the row, a zero each side
    std::vector<std::uint16_t> greyRow_;  // a grey or RGBA row's luminance
};

}  // namespace ostrel::dither
