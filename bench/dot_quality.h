// How close printed dots come to a picture: the dots of the printer's raster images,
// blurred as the eye sees them at reading distance (a Gaussian of sigma 2 dots), against
// the picture blurred the same way. Errors in linear light under the SDK's dot-gain model
// (a share c of dots prints as 1 - (1 - c)^k dark) and in sRGB codes, both as a mean
// absolute error in percent of the full scale.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ostrel::bench {

// 1 for a black dot, row after row.
struct DotPicture {
    int width = 0;
    int height = 0;
    std::vector<float> dots;
};

// The dots of every raster image (GS v 0) in `bytes`, stacked top to bottom; what lies
// between the images (other commands) is skipped.
inline DotPicture rasterDots(const std::vector<std::uint8_t> &bytes) {
    DotPicture picture;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        if (bytes[at] != 0x1D || bytes[at + 1] != 0x76 || bytes[at + 2] != 0x30) {
            ++at;
            continue;
        }
        const int rowBytes = bytes[at + 4] | bytes[at + 5] << 8;
        const int rows = bytes[at + 6] | bytes[at + 7] << 8;
        at += 8;
        if (at + static_cast<std::size_t>(rowBytes) * rows > bytes.size()) break;
        if (picture.width == 0) picture.width = rowBytes * 8;
        for (int r = 0; r < rows; ++r) {
            for (int x = 0; x < picture.width; ++x) {
                const bool black =
                    x / 8 < rowBytes && (bytes[at + static_cast<std::size_t>(r) * rowBytes + x / 8] >> (7 - x % 8) & 1);
                picture.dots.push_back(black ? 1.0f : 0.0f);
            }
        }
        picture.height += rows;
        at += static_cast<std::size_t>(rowBytes) * rows;
    }
    return picture;
}

// A separable Gaussian of sigma 2, edges held.
inline std::vector<float> blurred(const std::vector<float> &values, int width, int height) {
    constexpr int kRadius = 6;
    constexpr double kSigma = 2.0;
    float kernel[2 * kRadius + 1];
    double sum = 0;
    for (int i = -kRadius; i <= kRadius; ++i)
        sum += kernel[i + kRadius] = static_cast<float>(std::exp(-i * i / (2 * kSigma * kSigma)));
    for (float &k : kernel) k = static_cast<float>(k / sum);
    std::vector<float> across(values.size());
    std::vector<float> out(values.size());
    const auto at = [](int v, int n) { return std::clamp(v, 0, n - 1); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float v = 0;
            for (int i = -kRadius; i <= kRadius; ++i)
                v += kernel[i + kRadius] * values[static_cast<std::size_t>(y) * width + at(x + i, width)];
            across[static_cast<std::size_t>(y) * width + x] = v;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float v = 0;
            for (int i = -kRadius; i <= kRadius; ++i)
                v += kernel[i + kRadius] * across[static_cast<std::size_t>(at(y + i, height)) * width + x];
            out[static_cast<std::size_t>(y) * width + x] = v;
        }
    }
    return out;
}

inline double srgbFromLinear(double linear) {
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

struct DotError {
    double linearPercent = -1;
    double srgbPercent = -1;
};

// `luminance`: the picture's linear luminance (0..1), width x height. Compared over the
// part both cover.
inline DotError dotError(const DotPicture &print, const std::vector<float> &luminance, int width, int height,
                         int dotGainPercent) {
    DotError error;
    const int w = std::min(width, print.width);
    const int h = std::min(height, print.height);
    if (w <= 0 || h <= 0) return error;
    std::vector<float> coverage(static_cast<std::size_t>(w) * h);
    std::vector<float> light(coverage.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            coverage[static_cast<std::size_t>(y) * w + x] = print.dots[static_cast<std::size_t>(y) * print.width + x];
            light[static_cast<std::size_t>(y) * w + x] = luminance[static_cast<std::size_t>(y) * width + x];
        }
    }
    const std::vector<float> seen = blurred(coverage, w, h);
    const std::vector<float> meant = blurred(light, w, h);
    const double k = dotGainPercent > 0 ? std::log(0.5 - dotGainPercent / 100.0) / std::log(0.5) : 1.0;
    double linearSum = 0;
    double srgbSum = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const double printed = std::pow(std::clamp(1.0 - static_cast<double>(seen[i]), 0.0, 1.0), k);
        linearSum += std::abs(printed - meant[i]);
        srgbSum += std::abs(srgbFromLinear(printed) - srgbFromLinear(meant[i]));
    }
    error.linearPercent = 100 * linearSum / static_cast<double>(seen.size());
    error.srgbPercent = 100 * srgbSum / static_cast<double>(seen.size());
    return error;
}

}  // namespace ostrel::bench
