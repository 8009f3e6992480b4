// Light as the eye and the paper see it: sRGB codes turned into linear luminance, so that
// averaging and dithering work on light rather than on gamma-encoded numbers (private to
// the SDK).
#pragma once

#include <array>
#include <cstdint>

namespace ostrel::image {

// Linear luminance: 0 is black, kWhite is paper white.
using Luminance = std::uint16_t;
inline constexpr Luminance kWhite = 65535;

// The linear light of an 8-bit sRGB code, 0..kWhite.
Luminance linearFromSrgb(std::uint8_t code);

// Luminance of an sRGB colour (BT.709 weights on the linear channels).
Luminance luminanceOfRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// `value` laid over white paper with `alpha` coverage (0 transparent, 255 opaque).
Luminance overPaper(Luminance value, std::uint8_t alpha);

namespace detail {
// Each channel's linear light already weighted by its share of luminance, in 1/32768ths:
// red, green and blue one after the other, 256 codes each, under one address.
extern const std::array<std::uint32_t, 3 * 256> kChannelLight;
}  // namespace detail

// The luminance of an opaque RGB or RGBA pixel, inline so that the ditherer can convert
// pixels as it dithers them.
inline Luminance opaqueLuminance(const std::uint8_t *pixel) {
    const std::uint32_t *light = detail::kChannelLight.data();
    return static_cast<Luminance>((light[pixel[0]] + light[256 + pixel[1]] + light[512 + pixel[2]] + 16384) >> 15);
}

// Whether all `count` RGBA pixels are opaque.
inline bool allOpaque(const std::uint8_t *rgba, int count) {
    unsigned alphas = 255;
    for (int i = 0; i < count; ++i) alphas &= rgba[4 * i + 3];
    return alphas == 255;
}

// Pixel layouts the decoders hand over, 8 bits per channel.
enum class Layout { Grey, GreyAlpha, Rgb, Rgba, Bgr, Bgra };

// Converts `count` pixels of `layout` into luminance over white paper.
void toLuminance(Layout layout, const std::uint8_t *pixels, int count, Luminance *out);

}  // namespace ostrel::image
