// The dots of a table of pictures, held as hashes of what the ditherer and the luminance
// pass printed before they were rewritten for speed: any change of a single dot, in any
// method, dot gain, pixel layout or width, shows here.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/dither.h"
#include "graphics/luminance.h"

namespace ostrel::dither {
namespace {

using image::Layout;

// The failure traces print a pattern as its number, counted from 0 in this order.
enum class Pattern { Gradient, Noise, Photo, Flat };

// Bytes per pixel, used for both the buffer size and the row stride. The 0 at the end is reached
// only by a value outside the listed layouts.
int channelsOf(Layout layout) {
    switch (layout) {
        case Layout::Grey: return 1;
        case Layout::GreyAlpha: return 2;
        case Layout::Rgb:
        case Layout::Bgr: return 3;
        case Layout::Rgba:
        case Layout::Bgra: return 4;
    }
    return 0;
}

bool hasAlpha(Layout layout) { return layout == Layout::GreyAlpha || layout == Layout::Rgba || layout == Layout::Bgra; }

// Pixels of one pattern; with alpha, the alpha varies too (opaque, transparent and between).
std::vector<std::uint8_t> pixelsOf(Pattern pattern, Layout layout, int width, int height) {
    const int channels = channelsOf(layout);
    // The cast comes first so that the whole product is computed in std::size_t and not in int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
    // The seed is fixed and starts anew on each call, so the same arguments give the same pixels.
    // The stored hashes depend on that.
    std::uint32_t seed = 12345;
    const auto noise = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 23 to 30 of the state: the shift leaves nine bits and the cast drops the top
        // one. The low bits of such a generator repeat after short periods, so they are left out.
        return static_cast<std::uint8_t>(seed >> 23);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels;
            for (int c = 0; c < channels; ++c) {
                switch (pattern) {
                    case Pattern::Gradient:
                        // Runs from 0 to 255 across the row, with each channel 40 further on and
                        // wrapped to a byte. In a row 9 wide, x = 4 gives 127 in channel 0 and 167
                        // in channel 1, and x = 8 gives 255 and 39. A width of 1 divides by 1
                        // instead of 0.
                        p[c] = static_cast<std::uint8_t>((x * 255 / (width > 1 ? width - 1 : 1) + c * 40) & 0xFF);
                        break;
                    // One number is drawn per channel, the alpha included, although the alpha is
                    // overwritten below. Skipping that draw would shift all later pixels and
                    // change the hashes.
                    case Pattern::Noise: p[c] = noise(); break;
                    case Pattern::Photo: p[c] = static_cast<std::uint8_t>(((x ^ y) * (3 + c) + y * 7) & 0xFF); break;
                    // Flat over the picture but not across the channels: an RGB pixel is 128, 129,
                    // 130, so swapped channels still make a difference.
                    case Pattern::Flat: p[c] = static_cast<std::uint8_t>(128 + c); break;
                }
            }
            if (hasAlpha(layout)) {
                // The alpha repeats every 7 pixels and shifts by 3 from row to row. Remainder 0 is
                // transparent, 1 to 3 are opaque, and 4, 5 and 6 give 148, 185 and 222. At x = 1,
                // y = 2 the sum is 7, so that pixel is transparent.
                const int a = (x + 3 * y) % 7;
                p[channels - 1] = a == 0 ? 0 : a < 4 ? 255 : static_cast<std::uint8_t>(a * 37);
            }
        }
    }
    return pixels;
}

// Takes the hash so far and returns it carried on over the bytes, so rows can be chained into one
// value and their order counts.
std::uint64_t fnv1a(std::uint64_t hash, const std::uint8_t *bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

// Every row's luminance and dots in one hash.
std::uint64_t dotsHash(Pattern pattern, Layout layout, int width, int height, Method method, int gain) {
    const std::vector<std::uint8_t> pixels = pixelsOf(pattern, layout, width, height);
    // One ditherer takes all rows from the top down, because what it carries from row to row is
    // part of the result.
    RowDitherer ditherer(width, method, gain);
    std::vector<image::Luminance> luminance(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> dots(static_cast<std::size_t>(RowDitherer::packedRowBytes(width)));
    // The standard 64-bit FNV offset basis, the start value that goes with the prime in fnv1a.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channelsOf(layout);
    for (int y = 0; y < height; ++y) {
        image::toLuminance(layout, pixels.data() + y * rowBytes, width, luminance.data());
        ditherer.ditherLuminanceRow(luminance.data(), dots.data());
        // The luminance goes in as it lies in memory, two bytes a value, so the hash depends on
        // the machine's byte order. With it in the hash, a change in the conversion shows even
        // where the dots come out the same.
        hash = fnv1a(hash, reinterpret_cast<const std::uint8_t *>(luminance.data()), luminance.size() * 2);
        hash = fnv1a(hash, dots.data(), dots.size());
    }
    return hash;
}

// One picture, how it is dithered, and the hash dotsHash must give for it. The hash tells that
// something changed, but not in which row or whether in luminance or dots.
struct Case {
    Pattern pattern;
    Layout layout;
    int width;
    int height;
    Method method;
    int gain;
    std::uint64_t hash;
};

// The widths include 1, 2, 7, 9 and 577, which are no multiples of 8 and so end in a partly used
// byte. A change to pixelsOf or to the order of hashing in dotsHash breaks the stored values just
// as a change in the ditherer does.
TEST(DotIdentity, EveryPictureInTheTablePrintsTheDotsItPrintedBefore) {
    // clang-format off
    const std::vector<Case> cases = {
        {Pattern::Photo, Layout::Rgba, 576, 64, Method::FloydSteinberg, 10, 0x4b78ce3e4a9a02e1ull},
        {Pattern::Photo, Layout::Rgba, 576, 64, Method::FloydSteinberg, 0, 0x920e4ab6edd5fdf7ull},
        {Pattern::Photo, Layout::Rgba, 576, 64, Method::FloydSteinberg, 40, 0xe211bad6374d7c3aull},
        {Pattern::Noise, Layout::Rgba, 577, 33, Method::FloydSteinberg, 10, 0xf73100b0659ab10full},
        {Pattern::Gradient, Layout::Rgba, 1, 40, Method::FloydSteinberg, 10, 0xf549d5c08d8f07aaull},
        {Pattern::Gradient, Layout::Rgba, 2, 40, Method::FloydSteinberg, 10, 0x5fb83cc27441ff1full},
        {Pattern::Gradient, Layout::Rgba, 7, 40, Method::FloydSteinberg, 10, 0x020dacfc1fecd1daull},
        {Pattern::Gradient, Layout::Rgba, 9, 40, Method::FloydSteinberg, 10, 0x6e967ebae5e3e470ull},
        {Pattern::Gradient, Layout::Rgba, 300, 50, Method::FloydSteinberg, 25, 0x0658bf982150ce1cull},
        {Pattern::Flat, Layout::Rgba, 64, 64, Method::FloydSteinberg, 10, 0x4dca55d6032b6f80ull},
        {Pattern::Noise, Layout::Rgb, 200, 30, Method::FloydSteinberg, 10, 0x0c78ba50aad60248ull},
        {Pattern::Noise, Layout::Bgr, 200, 30, Method::FloydSteinberg, 10, 0x00d17f1dbe54a64bull},
        {Pattern::Noise, Layout::Bgra, 200, 30, Method::FloydSteinberg, 10, 0x2d10eabd586d5e29ull},
        {Pattern::Noise, Layout::Grey, 200, 30, Method::FloydSteinberg, 10, 0x0d7b67c680f88554ull},
        {Pattern::Noise, Layout::GreyAlpha, 200, 30, Method::FloydSteinberg, 10, 0xe9521582811801eeull},
        {Pattern::Photo, Layout::Rgba, 576, 64, Method::Threshold, 10, 0x5f226c4e735c47cdull},
        {Pattern::Photo, Layout::Rgba, 576, 64, Method::Ordered, 10, 0x12ae2151250b46d7ull},
        {Pattern::Photo, Layout::Rgba, 576, 64, Method::Atkinson, 10, 0xe138f049c58eac80ull},
        {Pattern::Noise, Layout::Rgb, 13, 20, Method::Atkinson, 0, 0xf23767a4ba051618ull},
        {Pattern::Gradient, Layout::Grey, 100, 20, Method::Ordered, 40, 0x7af6074424b3029bull},
    };
    // clang-format on
    for (const Case &c : cases) {
        const std::uint64_t hash = dotsHash(c.pattern, c.layout, c.width, c.height, c.method, c.gain);
        SCOPED_TRACE(testing::Message() << "pattern " << static_cast<int>(c.pattern) << ", layout "
                                        << static_cast<int>(c.layout) << ", " << c.width << "x" << c.height
                                        << ", method " << static_cast<int>(c.method) << ", gain " << c.gain);
        // A mismatch does not stop the loop, so one run names every picture that changed.
        EXPECT_EQ(hash, c.hash);
    }
}

// RGBA rows handed over as pixels, converted while they are dithered, give the dots of
// their luminance rows: opaque rows, rows with transparent pixels, every method.
TEST(DotIdentity, RgbaRowsGiveTheDotsOfTheirLuminanceRows) {
    for (const Pattern pattern : {Pattern::Photo, Pattern::Noise, Pattern::Gradient}) {
        // 7 and 9 lie on either side of a full byte of dots, and 577 is 72 full bytes and one dot
        // more.
        for (const int width : {1, 7, 9, 577}) {
            for (const Method method : {Method::FloydSteinberg, Method::Threshold, Method::Ordered, Method::Atkinson}) {
                SCOPED_TRACE(testing::Message() << "pattern " << static_cast<int>(pattern) << ", width " << width
                                                << ", method " << static_cast<int>(method));
                // An even height makes half of the pixel buffer end on a row boundary. At width 7
                // that is 336 of 672 bytes, exactly 12 rows of 28, so no row is half overwritten
                // with opaque alpha.
                constexpr int kHeight = 24;
                std::vector<std::uint8_t> pixels = pixelsOf(pattern, Layout::Rgba, width, kHeight);
                // The top half opaque, the bottom half with the pattern's alpha.
                for (std::size_t i = 3; i < pixels.size() / 2; i += 4) pixels[i] = 255;
                // Each path has its own ditherer, since both carry state down the picture and
                // sharing one would mix their errors.
                RowDitherer fromPixels(width, method, 10);
                RowDitherer fromLuminance(width, method, 10);
                std::vector<image::Luminance> luminance(static_cast<std::size_t>(width));
                // These are bytes of packed dots, not of pixels as in dotsHash; the pixel stride
                // below is width * 4.
                const std::size_t rowBytes = static_cast<std::size_t>(RowDitherer::packedRowBytes(width));
                std::vector<std::uint8_t> dots(rowBytes);
                std::vector<std::uint8_t> expected(rowBytes);
                for (int y = 0; y < kHeight; ++y) {
                    const std::uint8_t *row = pixels.data() + static_cast<std::size_t>(y) * width * 4;
                    fromPixels.ditherRgbaRow(row, dots.data());
                    image::toLuminance(Layout::Rgba, row, width, luminance.data());
                    fromLuminance.ditherLuminanceRow(luminance.data(), expected.data());
                    // Stops at the first differing row, because the rows after it would inherit
                    // the difference and tell nothing new.
                    ASSERT_EQ(dots, expected) << "row " << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace ostrel::dither
