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
    : width_(width), method_(method), coverageOf_(kToneSteps) {
    for (int i = 0; i < kToneSteps; ++i) {
        const double coverage = targetCoverage(static_cast<double>(i) / (kToneSteps - 1), dotGainPercent);
        coverageOf_[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(coverage * kFullInk));
    }
    if (method == Method::FloydSteinberg || method == Method::Atkinson) {
        for (auto &row : errors_) row.assign(static_cast<std::size_t>(width + 2 * kPad), 0);
    }
}

void RowDitherer::ditherLuminanceRow(const std::uint16_t *luminance, std::uint8_t *dots) {
    std::memset(dots, 0, static_cast<std::size_t>(packedRowBytes(width_)));
    switch (method_) {
        case Method::FloydSteinberg: diffuseFloydSteinberg(luminance, dots); break;
        case Method::Threshold: applyThreshold(luminance, dots); break;
        case Method::Ordered: applyOrdered(luminance, dots); break;
        case Method::Atkinson: diffuseAtkinson(luminance, dots); break;
    }
    ++row_;
}

void RowDitherer::ditherGreyRow(const std::uint8_t *grey, std::uint8_t *dots) {
    greyRow_.resize(static_cast<std::size_t>(width_));
    for (int x = 0; x < width_; ++x) greyRow_[static_cast<std::size_t>(x)] = image::linearFromSrgb(grey[x]);
    ditherLuminanceRow(greyRow_.data(), dots);
}

void RowDitherer::restart() {
    row_ = 0;
    for (auto &row : errors_) std::fill(row.begin(), row.end(), 0);
}

void RowDitherer::applyThreshold(const std::uint16_t *luminance, std::uint8_t *dots) const {
    const std::int16_t *tone = coverageOf_.data();
    for (int x = 0; x < width_; ++x) {
        if (tone[luminance[x] >> 4] > kHalfInk) setDot(dots, x);
    }
}

void RowDitherer::applyOrdered(const std::uint16_t *luminance, std::uint8_t *dots) const {
    const std::int16_t *tone = coverageOf_.data();
    const std::uint8_t *matrixRow = kBayer[row_ & 7];
    for (int x = 0; x < width_; ++x) {
        const int threshold = (matrixRow[x & 7] * kFullInk + kFullInk / 2) / 64;
        if (tone[luminance[x] >> 4] > threshold) setDot(dots, x);
    }
}

namespace {

// Error diffusion of one row in one direction (Step +1 left to right, -1 right to left).
// The shares are 7, 3, 5 and 1 sixteenths; the last takes what the shifts leave, so no
// error is lost. The error for the next dot and for the row below travels in registers;
// each cell of the row below is written once, when it is complete. Dots are packed eight
// at a time, so that no dot but the row's last few waits on a test of its position.
template <int Step>
void diffuseRow(const std::int16_t *tone, const std::uint16_t *luminance, const std::int32_t *here,
                std::int32_t *below, int width, std::uint8_t *dots) {
    std::int32_t ahead = 0;
    std::int32_t nearBelow = 0;  // the row below, one step back
    std::int32_t farBelow = 0;   // the row below, at this dot
    const auto dot = [&](int x) {
        const std::int32_t value = tone[static_cast<unsigned>(luminance[x]) >> 4] + here[x] + ahead;
        // All ones for a black dot, past half the ink: masks rather than a branch, which
        // the dots of a photo would mispredict half the time.
        const std::int32_t black = (kHalfInk - value) >> 31;
        const std::int32_t error = value - (black & kFullInk);
        // The same as (error * 7) >> 4, 7 * kFullInk being a multiple of 16, but without
        // waiting for the error: the next dot's value is the chain every dot waits on.
        ahead = ((value * 7) >> 4) - (black & (kFullInk * 7 / 16));
        const std::int32_t behind = (error * 3) >> 4;
        const std::int32_t straight = (error * 5) >> 4;
        below[x - Step] = nearBelow + behind;
        nearBelow = farBelow + straight;
        farBelow = error - ahead - behind - straight;
        return static_cast<unsigned>(black) & 1u;
    };
    const int fullBytes = width >> 3;
    const int tail = width & 7;
    if constexpr (Step > 0) {
        for (int b = 0; b < fullBytes; ++b) {
            const int x = b * 8;
            unsigned byte = dot(x) << 7;
            byte |= dot(x + 1) << 6;
            byte |= dot(x + 2) << 5;
            byte |= dot(x + 3) << 4;
            byte |= dot(x + 4) << 3;
            byte |= dot(x + 5) << 2;
            byte |= dot(x + 6) << 1;
            byte |= dot(x + 7);
            dots[b] = static_cast<std::uint8_t>(byte);
        }
        if (tail != 0) {
            unsigned byte = 0;
            for (int k = 0; k < tail; ++k) byte |= dot(fullBytes * 8 + k) << (7 - k);
            dots[fullBytes] = static_cast<std::uint8_t>(byte);
        }
        below[width - 1] = nearBelow + farBelow + ahead;
    } else {
        if (tail != 0) {
            unsigned byte = 0;
            for (int k = tail - 1; k >= 0; --k) byte |= dot(fullBytes * 8 + k) << (7 - k);
            dots[fullBytes] = static_cast<std::uint8_t>(byte);
        }
        for (int b = fullBytes - 1; b >= 0; --b) {
            const int x = b * 8;
            unsigned byte = dot(x + 7);
            byte |= dot(x + 6) << 1;
            byte |= dot(x + 5) << 2;
            byte |= dot(x + 4) << 3;
            byte |= dot(x + 3) << 4;
            byte |= dot(x + 2) << 5;
            byte |= dot(x + 1) << 6;
            byte |= dot(x) << 7;
            dots[b] = static_cast<std::uint8_t>(byte);
        }
        below[0] = nearBelow + farBelow + ahead;
    }
}

static_assert(kFullInk * 7 % 16 == 0);

}  // namespace

// Serpentine scanning: alternate rows run right to left, which keeps the error from
// drawing diagonal worms. What would fall past either end of the row goes to the edge dot
// below instead, so a narrow picture keeps its light greys.
void RowDitherer::diffuseFloydSteinberg(const std::uint16_t *luminance, std::uint8_t *dots) {
    const std::int32_t *here = errors_[0].data() + kPad;
    std::int32_t *below = errors_[1].data() + kPad;
    if ((row_ & 1) == 0) {
        diffuseRow<1>(coverageOf_.data(), luminance, here, below, width_, dots);
        below[0] += below[-1];
    } else {
        diffuseRow<-1>(coverageOf_.data(), luminance, here, below, width_, dots);
        below[width_ - 1] += below[width_];
    }
    std::swap(errors_[0], errors_[1]);
}

void RowDitherer::diffuseAtkinson(const std::uint16_t *luminance, std::uint8_t *dots) {
    const std::int16_t *tone = coverageOf_.data();
    std::int32_t *here = errors_[0].data() + kPad;
    std::int32_t *below = errors_[1].data() + kPad;
    std::int32_t *twoBelow = errors_[2].data() + kPad;
    for (int x = 0; x < width_; ++x) {
        const std::int32_t value = tone[luminance[x] >> 4] + here[x];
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
