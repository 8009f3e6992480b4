// The ditherer as the print drivers use it, one grey row at a time, and the EXIF
// orientation reader on the blocks cameras write.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/dither.h"
#include "graphics/exif_orientation.h"

namespace ostrel::dither {
namespace {

// Dots per dot of a page of `rows` rows of one grey, fed row by row.
double shareOfDots(Method method, int dotGain, std::uint8_t grey, int width, int rows) {
    RowDitherer ditherer(width, method, dotGain);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width), grey);
    std::vector<std::uint8_t> dots(static_cast<std::size_t>(RowDitherer::packedRowBytes(width)));
    long black = 0;
    for (int y = 0; y < rows; ++y) {
        ditherer.ditherGreyRow(row.data(), dots.data());
        for (int x = 0; x < width; ++x) black += (dots[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
    }
    return static_cast<double>(black) / (static_cast<double>(width) * rows);
}

TEST(RowDitherer, HalfLuminanceGreyGivesHalfTheDots) {
    // sRGB 188 is 50 % luminance; 128 would be 21.6 %.
    EXPECT_NEAR(shareOfDots(Method::FloydSteinberg, 0, 188, 512, 64), 0.5, 0.01);
    EXPECT_NEAR(shareOfDots(Method::Ordered, 0, 188, 512, 64), 0.5, 0.02);
    EXPECT_NEAR(shareOfDots(Method::FloydSteinberg, 0, 128, 512, 64), 1 - 0.2158, 0.01);
}

// A grey too light for one row to hold a dot still prints at its density: the error
// travels down from row to row, and what reaches a row's end stays in the picture.
TEST(RowDitherer, ErrorCarriesFromRowToRowAndStaysAtTheEdges) {
    // sRGB 250 is 95.6 % luminance: 4.4 % of the dots.
    for (int width : {1, 3, 16, 577}) {
        SCOPED_TRACE(width);
        EXPECT_NEAR(shareOfDots(Method::FloydSteinberg, 0, 250, width, 4000), 0.044, 0.002);
    }
}

// After a restart the ditherer prints the next rows as a new one would: no error and no
// pattern phase carried over from the rows before.
TEST(RowDitherer, ARestartedDithererPrintsAsANewOne) {
    constexpr int kWidth = 37;
    std::vector<std::uint8_t> rows[5];
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < kWidth; ++x) rows[y].push_back(static_cast<std::uint8_t>((x * 23 + y * 71) % 256));
    }
    for (Method method : {Method::FloydSteinberg, Method::Threshold, Method::Ordered, Method::Atkinson}) {
        RowDitherer used(kWidth, method, 10);
        RowDitherer fresh(kWidth, method, 10);
        std::vector<std::uint8_t> dots(RowDitherer::packedRowBytes(kWidth));
        std::vector<std::uint8_t> expected(dots.size());
        for (int y = 0; y < 3; ++y) used.ditherGreyRow(rows[y].data(), dots.data());
        used.restart();
        for (int y = 0; y < 5; ++y) {
            used.ditherGreyRow(rows[y].data(), dots.data());
            fresh.ditherGreyRow(rows[y].data(), expected.data());
            EXPECT_EQ(dots, expected) << "method " << static_cast<int>(method) << ", row " << y;
        }
    }
}

TEST(RowDitherer, ThresholdSplitsAtHalfLuminance) {
    EXPECT_EQ(shareOfDots(Method::Threshold, 0, 180, 64, 8), 1.0);
    EXPECT_EQ(shareOfDots(Method::Threshold, 0, 195, 64, 8), 0.0);
}

TEST(RowDitherer, PackedRowHasNoDotsPastItsWidth) {
    RowDitherer ditherer(10, Method::FloydSteinberg, 0);
    std::vector<std::uint8_t> black(10, 0);
    std::vector<std::uint8_t> dots(2, 0x55);
    ditherer.ditherGreyRow(black.data(), dots.data());
    EXPECT_EQ(dots[0], 0xFF);
    EXPECT_EQ(dots[1], 0xC0);
}

// The compensation model: a share c of dots prints 1 - (1 - c)^k dark, with k such that
// half the dots print as 0.5 + gain. The coverage aimed at must print the luminance.
TEST(TargetCoverage, PrintsTheLuminanceUnderTheDotGainModel) {
    for (int gain : {0, 10, 25, 40}) {
        const double k = std::log(0.5 - gain / 100.0) / std::log(0.5);
        EXPECT_NEAR(1 - std::pow(0.5, k), 0.5 + gain / 100.0, 1e-9);
        for (double luminance : {0.0, 0.1, 0.5, 0.9, 1.0}) {
            const double c = targetCoverage(luminance, gain);
            EXPECT_NEAR(1 - std::pow(1 - c, k), 1 - luminance, 1e-9) << gain << " " << luminance;
        }
    }
}

}  // namespace
}  // namespace ostrel::dither

namespace ostrel::image {
namespace {

std::vector<std::uint8_t> exifBlock(bool littleEndian, std::uint16_t orientation, std::uint32_t ifdOffset = 8) {
    std::vector<std::uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](unsigned v) {
        if (littleEndian) b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
        else b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    };
    auto u32 = [&](std::uint32_t v) {
        if (littleEndian) { u16(v & 0xFFFF); u16(v >> 16); } else { u16(v >> 16); u16(v & 0xFFFF); }
    };
    if (littleEndian) b.insert(b.end(), {'I', 'I', 42, 0});
    else b.insert(b.end(), {'M', 'M', 0, 42});
    u32(ifdOffset);
    u16(1);
    u16(0x0112);
    u16(3);
    u32(1);
    u16(orientation);
    u16(0);
    return b;
}

TEST(ExifOrientation, ReadsBothByteOrders) {
    auto le = exifBlock(true, 6);
    auto be = exifBlock(false, 8);
    EXPECT_EQ(exifOrientation(le.data(), le.size()), 6);
    EXPECT_EQ(exifOrientation(be.data(), be.size()), 8);
}

TEST(ExifOrientation, DamagedOrOutOfRangeBlocksMeanUpright) {
    auto outOfRange = exifBlock(true, 9);
    auto pastEnd = exifBlock(true, 6, 4000);
    auto cut = exifBlock(true, 6);
    cut.resize(cut.size() - 6);
    auto notExif = exifBlock(true, 6);
    notExif[0] = 'X';
    for (const auto &block : {outOfRange, pastEnd, cut, notExif}) EXPECT_EQ(exifOrientation(block.data(), block.size()), 1);
    EXPECT_EQ(exifOrientation(nullptr, 0), 1);
}

}  // namespace
}  // namespace ostrel::image
