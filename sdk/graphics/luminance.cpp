/*
 * Turns 8-bit sRGB-coded pixels into linear luminance by table lookup. One table linearises a
 * single code; a second, built from it, holds each channel's weighted light, so that a pixel's
 * luminance needs no curve at run time. Pixels with alpha are then blended over white paper, in
 * linear light.
 */
#include "graphics/luminance.h"

#include <array>
#include <cmath>

namespace ostrel::image {
namespace {

std::array<Luminance, 256> makeLinearTable() {
    std::array<Luminance, 256> table{};
    for (int code = 0; code < 256; ++code) {
        const double c = code / 255.0;
        // The sRGB curve is a straight line near black and a power above it: code 10 (0.0392)
        // takes the line, code 11 (0.0431) the power.
        const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        table[static_cast<std::size_t>(code)] = static_cast<Luminance>(std::lround(linear * kWhite));
    }
    return table;
}

const std::array<Luminance, 256> kLinear = makeLinearTable();

// BT.709 luminance weights in 1/32768ths; they add up to exactly 32768.
constexpr std::uint32_t kRedWeight = 6966;
constexpr std::uint32_t kGreenWeight = 23436;
constexpr std::uint32_t kBlueWeight = 2366;
// With weights summing to 2^15, a white pixel's three entries add up to 32768 * kWhite, which fits
// in 32 unsigned bits for a 16-bit kWhite.
static_assert(kRedWeight + kGreenWeight + kBlueWeight == 32768);

std::array<std::uint32_t, 3 * 256> channelLightTable() {
    std::array<std::uint32_t, 3 * 256> table{};
    const std::uint32_t weights[3] = {kRedWeight, kGreenWeight, kBlueWeight};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        // Three runs of 256 in the order red, green, blue: green code 10 sits at 266.
        for (std::size_t code = 0; code < 256; ++code) table[channel * 256 + code] = weights[channel] * kLinear[code];
    }
    return table;
}

}  // namespace

namespace detail {
// Must stay below kLinear: globals in one source file are initialised in order of definition, and
// this one reads that table.
const std::array<std::uint32_t, 3 * 256> kChannelLight = channelLightTable();
}  // namespace detail

namespace {

inline Luminance weighted(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint8_t pixel[3] = {r, g, b};
    return opaqueLuminance(pixel);
}

inline Luminance composite(Luminance value, std::uint8_t alpha) {
    // Adding 127 before dividing by 255 rounds to nearest. Alpha 255 returns the value unchanged
    // and alpha 0 returns kWhite, both exactly.
    return static_cast<Luminance>((value * std::uint32_t{alpha} + kWhite * (255u - alpha) + 127) / 255);
}

}  // namespace

Luminance linearFromSrgb(std::uint8_t code) { return kLinear[code]; }

Luminance luminanceOfRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return weighted(r, g, b); }

Luminance overPaper(Luminance value, std::uint8_t alpha) { return composite(value, alpha); }

// `count` is in pixels, not bytes, and `out` needs room for that many values.
void toLuminance(Layout layout, const std::uint8_t *p, int count, Luminance *out) {
    switch (layout) {
        case Layout::Grey:
            for (int i = 0; i < count; ++i) out[i] = kLinear[p[i]];
            break;
        case Layout::GreyAlpha:
            for (int i = 0; i < count; ++i, p += 2) out[i] = composite(kLinear[p[0]], p[1]);
            break;
        case Layout::Rgb:
            for (int i = 0; i < count; ++i, p += 3) out[i] = weighted(p[0], p[1], p[2]);
            break;
        case Layout::Rgba:
            for (int i = 0; i < count; ++i, p += 4) {
                // Opaque pixels, by far the most common, skip the blend.
                out[i] = p[3] == 255 ? weighted(p[0], p[1], p[2]) : composite(weighted(p[0], p[1], p[2]), p[3]);
            }
            break;
        case Layout::Bgr:
            for (int i = 0; i < count; ++i, p += 3) out[i] = weighted(p[2], p[1], p[0]);
            break;
        case Layout::Bgra:
            // No opaque shortcut here, yet the results match the RGBA case, since blending at
            // alpha 255 changes nothing.
            for (int i = 0; i < count; ++i, p += 4) out[i] = composite(weighted(p[2], p[1], p[0]), p[3]);
            break;
    }
}

}  // namespace ostrel::image
