// Light as the eye and the paper see it: sRGB codes turned into linear luminance, so that
// averaging and dithering work on light rather than on gamma-encoded numbers (private to
// the SDK).
#pragma once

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

// Pixel layouts the decoders hand over, 8 bits per channel.
enum class Layout { Grey, GreyAlpha, Rgb, Rgba, Bgr, Bgra };

// Converts `count` pixels of `layout` into luminance over white paper.
void toLuminance(Layout layout, const std::uint8_t *pixels, int count, Luminance *out);

}  // namespace ostrel::image
