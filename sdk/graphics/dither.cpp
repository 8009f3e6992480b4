#include "graphics/dither.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "graphics/luminance.h"

namespace ostrel::dither {
namespace {

// Coverage and errors are fixed-point numbers in which 4096 is one full dot.
constexpr int kFullInk = 4096;
constexpr int kHalfInk = kFullInk / 2;
constexpr int kToneSteps = 4096;  // luminance resolution of the tone table (16 bits >> 4)
// Diffusion writes up to two cells past the row's right end and one before its left; the padding
// makes these writes valid without an edge test for each dot.
constexpr int kPad = 2;

// Holds each rank from 0 to 63 once, spread so that neighbouring dots switch on at distant tones.
constexpr std::uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

// Only sets bits, so the row must be cleared beforehand. Dot 10 is bit 0x20 of byte 1.
inline void setDot(std::uint8_t *dots, int x) { dots[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7)); }

}  // namespace

double targetCoverage(double luminance, int dotGainPercent) {
    const double y = std::clamp(luminance, 0.0, 1.0);
    if (dotGainPercent <= 0) return 1.0 - y;
    // At a gain of 10, k = log 0.4 / log 0.5, about 1.32, and a luminance of 0.5 asks for about
    // 0.41 coverage instead of 0.5. The gain must stay below 50, where the logarithm stops being
    // finite.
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
    if (method == Method::FloydSteinberg) rowErrors_.assign(static_cast<std::size_t>(width + 2), 0);
}

void RowDitherer::ditherLuminanceRow(const std::uint16_t *luminance, std::uint8_t *dots) {
    std::memset(dots, 0, static_cast<std::size_t>(packedRowBytes(width_)));
    switch (method_) {
        case Method::FloydSteinberg: diffuseFloydSteinberg([luminance](int x) { return luminance[x]; }, dots); break;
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

void RowDitherer::ditherRgbaRow(const std::uint8_t *rgba, std::uint8_t *dots) {
    // Opaque rows, the common case, are converted as they are dithered.
    if (method_ == Method::FloydSteinberg && image::allOpaque(rgba, width_)) {
        diffuseFloydSteinberg([rgba](int x) { return image::opaqueLuminance(rgba + 4 * static_cast<std::size_t>(x)); },
                              dots);
        ++row_;
        return;
    }
    greyRow_.resize(static_cast<std::size_t>(width_));
    image::toLuminance(image::Layout::Rgba, rgba, width_, greyRow_.data());
    ditherLuminanceRow(greyRow_.data(), dots);
}

// Resetting the row count also restores the scan direction and the matrix row, both of which
// depend on it.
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
        // Thresholds run from 32 to 4064, so white, at 0, never prints a dot and black, at 4096,
        // always does.
        const int threshold = (matrixRow[x & 7] * kFullInk + kFullInk / 2) / 64;
        if (tone[luminance[x] >> 4] > threshold) setDot(dots, x);
    }
}

namespace {

// The shares of an error, of one dot or of several in vector lanes: 7, 3, 5 and 1
// sixteenths, the last taking what the shifts leave, so that no error is lost.
template <typename Error>
Error aheadShare(Error error) { return (error * 7) >> 4; }
template <typename Error>
Error behindShare(Error error) { return (error * 3) >> 4; }
template <typename Error>
Error straightShare(Error error) { return (error * 5) >> 4; }
template <typename Error>
Error lastShare(Error error) { return error - aheadShare(error) - behindShare(error) - straightShare(error); }

// The dots of one row in one direction (Step +1 left to right, -1 right to left), and
// each dot's error into `errors`. Only the error for the next dot is on the chain from
// dot to dot; what goes to the row below is spread afterwards, many dots at a time. Dots
// are packed eight at a time, so that no dot but the row's last few waits on a test of
// its position.
// `luminanceAt(x)` gives the luminance of dot x: read from a row, or worked out from a
// pixel in the slots the chain leaves idle.
template <int Step, typename LuminanceAt>
void diffuseRow(const std::int16_t *tone, LuminanceAt luminanceAt, const std::int32_t *here, std::int32_t *errors,
                int width, std::uint8_t *dots) {
    std::int32_t ahead = 0;
    const auto dot = [&](int x) {
        const std::int32_t value = tone[static_cast<unsigned>(luminanceAt(x)) >> 4] + here[x] + ahead;
        // All ones for a black dot, past half the ink: masks rather than a branch, which
        // the dots of a photo would mispredict half the time.
        const std::int32_t black = (kHalfInk - value) >> 31;
        const std::int32_t error = value - (black & kFullInk);
        // aheadShare(error), 7 * kFullInk being a multiple of 16, without waiting for the
        // error: the next dot's value is the chain every dot waits on.
        ahead = ((value * 7) >> 4) - (black & (kFullInk * 7 / 16));
        errors[x] = error;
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
    }
}

// Four cells at a time in the compiler's vector types where the processor has a vector
// unit; elsewhere (32-bit x86 without SSE2) one at a time, the same numbers.
#if defined(__SSE2__) || defined(__ARM_NEON)
#define OSTREL_DITHER_LANES 1
using Lanes = std::int32_t __attribute__((vector_size(16)));
constexpr int kLanes = 4;

inline Lanes loadLanes(const std::int32_t *from) {
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}
#endif

// The row below from the errors of the row: each cell gets the straight share of the dot
// above it and the shares of its two neighbours, `fromLeft` of the dot up left and
// `fromRight` of the dot up right (last and behind shares left to right, the other way
// round right to left). `errors` has a zero on either side of the row.
template <typename FromLeft, typename FromRight>
void spreadBelow(const std::int32_t *errors, int width, std::int32_t *below, FromLeft fromLeft, FromRight fromRight) {
    int x = 0;
#ifdef OSTREL_DITHER_LANES
    for (; x + kLanes <= width; x += kLanes) {
        const Lanes cell = fromLeft(loadLanes(errors + x - 1)) + straightShare(loadLanes(errors + x)) +
                           fromRight(loadLanes(errors + x + 1));
        std::memcpy(below + x, &cell, sizeof cell);
    }
#endif
    for (; x < width; ++x) below[x] = fromLeft(errors[x - 1]) + straightShare(errors[x]) + fromRight(errors[x + 1]);
}

static_assert(kFullInk * 7 % 16 == 0);

}  // namespace

// Serpentine scanning: alternate rows run right to left, which keeps the error from
// drawing diagonal worms. What would fall past either end of the row goes to the edge dot
// below instead, so a narrow picture keeps its light greys.
template <typename LuminanceAt>
void RowDitherer::diffuseFloydSteinberg(LuminanceAt luminance, std::uint8_t *dots) {
    const std::int32_t *here = errors_[0].data() + kPad;
    std::int32_t *below = errors_[1].data() + kPad;
    std::int32_t *errors = rowErrors_.data() + 1;
    const int last = width_ - 1;
    const auto behind = [](auto error) { return behindShare(error); };
    const auto rest = [](auto error) { return lastShare(error); };
    if ((row_ & 1) == 0) {
        diffuseRow<1>(coverageOf_.data(), luminance, here, errors, width_, dots);
        spreadBelow(errors, width_, below, rest, behind);
        below[0] += behindShare(errors[0]);
        below[last] += lastShare(errors[last]) + aheadShare(errors[last]);
    } else {
        diffuseRow<-1>(coverageOf_.data(), luminance, here, errors, width_, dots);
        spreadBelow(errors, width_, below, behind, rest);
        below[last] += behindShare(errors[last]);
        below[0] += lastShare(errors[0]) + aheadShare(errors[0]);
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
        // Six shares of one eighth are handed on: an error of 800 passes on 600 in steps of 100
        // and drops 200. Shares that land in the padding are lost.
        const std::int32_t eighth = error / 8;
        here[x + 1] += eighth;
        here[x + 2] += eighth;
        below[x - 1] += eighth;
        below[x] += eighth;
        below[x + 1] += eighth;
        twoBelow[x] += eighth;
    }
    // The two swaps move each row's errors up by one and put the spent row last. It must then be
    // cleared, since this method adds to its cells and never assigns them.
    std::swap(errors_[0], errors_[1]);
    std::swap(errors_[1], errors_[2]);
    std::fill(errors_[2].begin(), errors_[2].end(), 0);
}

}  // namespace ostrel::dither
