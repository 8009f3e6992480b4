#include "graphics/dither.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "graphics/luminance.h"

namespace ostrel::dither {
namespace {

constexpr int kFullInk = 4096;
constexpr int kHalfInk = kFullInk / 2;
constexpr int kToneSteps = 4096;  // luminance resolution of the tone table (16 bits >> 4)
constexpr int kPad = 2;

constexpr std::uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

inline void setDot(std::uint8_t *dots, int x) { dots[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7)); }

}  // namespace

double targetCoverage(double luminance, int dotGainPercent) {
    const double y = std::clamp(luminance, 0.0, 1.0);
    if (dotGainPercent <= 0) return 1.0 - y;
    const double k = std::log(0.5 - dotGainPercent / 100.0) / std::log(0.5);
    return 1.0 - std::pow(y, 1.0 / k);
}

RowDitherer::RowDitherer(int width, Method method, int dotGainPercent)
    : width_(width), method_(method), coverageOf_(kToneSteps), coverage_(static_cast<std::size_t>(width)) {
    for (int i = 0; i < kToneSteps; ++i) {
        const double coverage = targetCoverage(static_cast<double>(i) / (kToneSteps - 1), dotGainPercent);
        coverageOf_[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(coverage * kFullInk));
    }
    if (method == Method::FloydSteinberg || method == Method::Atkinson) {
        for (auto &row : errors_) row.assign(static_cast<std::size_t>(width + 2 * kPad), 0);
    }
}

void RowDitherer::ditherLuminanceRow(const std::uint16_t *luminance, std::uint8_t *dots) {
    const std::int16_t *tone = coverageOf_.data();
    for (int x = 0; x < width_; ++x) coverage_[static_cast<std::size_t>(x)] = tone[luminance[x] >> 4];
    std::memset(dots, 0, static_cast<std::size_t>(packedRowBytes(width_)));
    switch (method_) {
        case Method::FloydSteinberg: diffuseFloydSteinberg(dots); break;
        case Method::Threshold: applyThreshold(dots); break;
        case Method::Ordered: applyOrdered(dots); break;
        case Method::Atkinson: diffuseAtkinson(dots); break;
    }
    ++row_;
}

void RowDitherer::ditherGreyRow(const std::uint8_t *grey, std::uint8_t *dots) {
    greyRow_.resize(static_cast<std::size_t>(width_));
    for (int x = 0; x < width_; ++x) greyRow_[static_cast<std::size_t>(x)] = image::linearFromSrgb(grey[x]);
    ditherLuminanceRow(greyRow_.data(), dots);
}

void RowDitherer::applyThreshold(std::uint8_t *dots) const {
    for (int x = 0; x < width_; ++x) {
        if (coverage_[static_cast<std::size_t>(x)] > kHalfInk) setDot(dots, x);
    }
}

void RowDitherer::applyOrdered(std::uint8_t *dots) const {
    const std::uint8_t *matrixRow = kBayer[row_ & 7];
    for (int x = 0; x < width_; ++x) {
        const int threshold = (matrixRow[x & 7] * kFullInk + kFullInk / 2) / 64;
        if (coverage_[static_cast<std::size_t>(x)] > threshold) setDot(dots, x);
    }
}

// Serpentine scanning: alternate rows run right to left, which keeps the error from
// drawing diagonal worms.
void RowDitherer::diffuseFloydSteinberg(std::uint8_t *dots) {
    std::int32_t *here = errors_[0].data() + kPad;
    std::int32_t *below = errors_[1].data() + kPad;
    const std::int32_t *coverage = coverage_.data();
    const bool leftToRight = (row_ & 1) == 0;
    const int step = leftToRight ? 1 : -1;
    int x = leftToRight ? 0 : width_ - 1;
    for (int n = 0; n < width_; ++n, x += step) {
        const std::int32_t value = coverage[x] + here[x];
        std::int32_t error = value;
        if (value > kHalfInk) {
            setDot(dots, x);
            error -= kFullInk;
        }
        const std::int32_t ahead = error * 7 / 16;
        const std::int32_t behindBelow = error * 3 / 16;
        const std::int32_t straightBelow = error * 5 / 16;
        here[x + step] += ahead;
        below[x - step] += behindBelow;
        below[x] += straightBelow;
        below[x + step] += error - ahead - behindBelow - straightBelow;
    }
    std::swap(errors_[0], errors_[1]);
    std::fill(errors_[1].begin(), errors_[1].end(), 0);
}

void RowDitherer::diffuseAtkinson(std::uint8_t *dots) {
    std::int32_t *here = errors_[0].data() + kPad;
    std::int32_t *below = errors_[1].data() + kPad;
    std::int32_t *twoBelow = errors_[2].data() + kPad;
    const std::int32_t *coverage = coverage_.data();
    for (int x = 0; x < width_; ++x) {
        const std::int32_t value = coverage[x] + here[x];
        std::int32_t error = value;
        if (value > kHalfInk) {
            setDot(dots, x);
            error -= kFullInk;
        }
        const std::int32_t eighth = error / 8;
        here[x + 1] += eighth;
        here[x + 2] += eighth;
        below[x - 1] += eighth;
        below[x] += eighth;
        below[x + 1] += eighth;
        twoBelow[x] += eighth;
    }
    std::swap(errors_[0], errors_[1]);
    std::swap(errors_[1], errors_[2]);
    std::fill(errors_[2].begin(), errors_[2].end(), 0);
}

}  // namespace ostrel::dither
