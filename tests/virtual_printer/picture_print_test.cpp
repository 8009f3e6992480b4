// Pictures printed with the SDK's image functions, measured on the page the virtual
// printer renders: a grey ramp's dot density follows the luminance, a logo's transparent
// background stays paper, and EXIF-turned JPEGs come out upright.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ostrel.h"
#include "picture_files.h"
#include "printer_host.h"

namespace vp {
namespace {

using ostrel::test::JpegOptions;
using ostrel::test::Pixels;
using ostrel::test::PngOptions;
using test::PngImage;
using test::PrinterHost;

const std::string kPicture = "/tmp/picture";

struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Box blackBox(const PngImage &page) {
    Box box;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            if (!page.black(x, y)) continue;
            if (box.top < 0) box.top = y;
            box.bottom = y;
            if (box.left < 0 || x < box.left) box.left = x;
            if (x > box.right) box.right = x;
        }
    }
    return box;
}

double coverage(const PngImage &page, int x0, int x1, int y0, int y1) {
    long dots = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) dots += page.black(x, y);
    }
    return static_cast<double>(dots) / ((x1 - x0) * static_cast<double>(y1 - y0));
}

double linearOf(int code) {
    const double c = code / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

class PictureOnPaper : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(OpenPort(PORT_NET, host_.address().c_str()), 0); }
    void TearDown() override {
        POS_Output_SetImageDotGain(OSTREL_IMAGE_DOT_GAIN_DEFAULT);
        ClosePort();
    }
    // Prints the file, cuts, and returns the rendered page.
    PngImage print(int widthDots, int align, int dither) {
        EXPECT_EQ(POS_Output_PrintImageFile(kPicture.c_str(), widthDots, align, dither), 0);
        EXPECT_EQ(POS_Control_CutPaper(1, 0), 0);
        const std::string png = host_.waitForPage(1);
        EXPECT_FALSE(png.empty());
        return png.empty() ? PngImage{} : test::readPng(png);
    }
    PrinterHost host_;
};

constexpr int kSteps = 12;
constexpr int kStepRows = 48;

struct RampCase {
    const char *name;
    PngOptions png;
};
void PrintTo(const RampCase &c, std::ostream *out) { *out << c.name; }

class GreyRamp : public PictureOnPaper, public ::testing::WithParamInterface<RampCase> {};

// Twelve steps from black to white: each prints with fewer dots than the one above, and
// the share of dots is 1 - luminance (sRGB decoded), the compensation turned off.
TEST_P(GreyRamp, DotDensityFallsWithEachStepAndMatchesTheLuminance) {
    Pixels ramp(576, kSteps * kStepRows, 1);
    for (int y = 0; y < ramp.height; ++y) {
        for (int x = 0; x < ramp.width; ++x) *ramp.at(x, y) = static_cast<std::uint8_t>(y / kStepRows * 255 / (kSteps - 1));
    }
    ostrel::test::writeFile(kPicture, ostrel::test::pngBytes(ramp, GetParam().png));
    ASSERT_EQ(POS_Output_SetImageDotGain(0), 0);
    PngImage page = print(0, 0, OSTREL_IMAGE_DITHER_FLOYD_STEINBERG);
    const Box box = blackBox(page);
    ASSERT_EQ(box.width(), 576);
    double previous = 1.01;
    for (int step = 0; step < kSteps; ++step) {
        SCOPED_TRACE(step);
        const int code = step * 255 / (kSteps - 1);
        const int top = box.top + step * kStepRows;
        const double share = coverage(page, box.left + 16, box.right - 16, top + 8, top + kStepRows - 8);
        EXPECT_NEAR(share, 1.0 - linearOf(code), 0.03);
        if (step < kSteps - 1) {
            EXPECT_LT(share, previous);
        }
        previous = share;
    }
    EXPECT_EQ(coverage(page, box.left, box.right, box.top + (kSteps - 1) * kStepRows, box.top + kSteps * kStepRows - 1), 0.0);
}

INSTANTIATE_TEST_SUITE_P(PngForms, GreyRamp,
                         ::testing::Values(RampCase{"EightBit", {}}, RampCase{"SixteenBit", {false, true}},
                                           RampCase{"Interlaced", {true, false}}),
                         [](const auto &tested) { return std::string(tested.param.name); });

// A black disc on a transparent (red, but clear) background, centred: the disc prints
// whole, everything around it stays paper.
TEST_F(PictureOnPaper, LogoWithTransparencyPrintsItsShapeOnWhite) {
    Pixels logo(200, 120, 4);
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 200; ++x) {
            std::uint8_t *p = logo.at(x, y);
            const double r = std::hypot(x + 0.5 - 100, y + 0.5 - 60);
            const bool disc = r < 50;
            p[0] = disc ? 0 : 255;
            p[1] = 0;
            p[2] = 0;
            p[3] = disc ? 255 : 0;
        }
    }
    ostrel::test::writeFile(kPicture, ostrel::test::pngBytes(logo));
    PngImage page = print(0, 1, OSTREL_IMAGE_DITHER_FLOYD_STEINBERG);
    const Box box = blackBox(page);
    EXPECT_NEAR(box.width(), 100, 2);
    EXPECT_NEAR(box.height(), 100, 2);
    // Centred in the print area, which starts 32 dots into the roll.
    const double centreX = (box.left + box.right + 1) / 2.0;
    const double centreY = (box.top + box.bottom + 1) / 2.0;
    EXPECT_NEAR(centreX, 32 + 288, 1.5);
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const double r = std::hypot(x + 0.5 - centreX, y + 0.5 - centreY);
            if (r < 48) {
                ASSERT_TRUE(page.black(x, y)) << x << "," << y;
            } else if (r > 52) {
                ASSERT_FALSE(page.black(x, y)) << x << "," << y;
            }
        }
    }
}

// The upright picture: a large block top left, a small one bottom right.
bool uprightBlack(int x, int y) { return (x < 48 && y < 32) || (x >= 72 && y >= 48); }
constexpr int kUprightWidth = 96;
constexpr int kUprightHeight = 64;

// The stored picture for an orientation: the upright one with the inverse of the turn the
// viewer makes (6 is shown turned 90 degrees clockwise, so it is stored turned back).
Pixels storedFor(int orientation) {
    const bool swapped = orientation >= 5;
    const int w = swapped ? kUprightHeight : kUprightWidth;
    const int h = swapped ? kUprightWidth : kUprightHeight;
    Pixels stored(w, h, 1);
    const int W = kUprightWidth - 1;
    const int H = kUprightHeight - 1;
    for (int y = 0; y < kUprightHeight; ++y) {
        for (int x = 0; x < kUprightWidth; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = W - x; break;                 // mirrored
                case 3: sx = W - x; sy = H - y; break;     // half a turn
                case 4: sy = H - y; break;                 // upside down mirror
                case 5: sx = y; sy = x; break;             // transposed
                case 6: sx = y; sy = W - x; break;         // a quarter turn anticlockwise
                case 7: sx = H - y; sy = W - x; break;     // transversed
                case 8: sx = H - y; sy = x; break;         // a quarter turn clockwise
                default: break;
            }
            *stored.at(sx, sy) = uprightBlack(x, y) ? 0 : 255;
        }
    }
    return stored;
}

struct OrientationCase {
    int orientation;
    bool progressive;
};
void PrintTo(const OrientationCase &c, std::ostream *out) { *out << c.orientation << (c.progressive ? "p" : ""); }

class ExifOrientation : public PictureOnPaper, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(ExifOrientation, JpegPrintsUpright) {
    JpegOptions options;
    options.orientation = GetParam().orientation;
    options.progressive = GetParam().progressive;
    ostrel::test::writeFile(kPicture, ostrel::test::jpegBytes(storedFor(GetParam().orientation), options));
    PngImage page = print(0, 0, OSTREL_IMAGE_DITHER_THRESHOLD);
    const Box box = blackBox(page);
    ASSERT_EQ(box.width(), kUprightWidth);
    ASSERT_EQ(box.height(), kUprightHeight);
    for (int y = 2; y < kUprightHeight - 2; y += 4) {
        for (int x = 2; x < kUprightWidth - 2; x += 4) {
            // Away from the edges, where JPEG's blocks may blur a dot.
            if (uprightBlack(x - 2, y - 2) != uprightBlack(x + 2, y + 2)) continue;
            ASSERT_EQ(page.black(box.left + x, box.top + y), uprightBlack(x, y)) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOrientation, ExifOrientation,
                         ::testing::Values(OrientationCase{1, false}, OrientationCase{2, false}, OrientationCase{3, false},
                                           OrientationCase{4, false}, OrientationCase{5, false}, OrientationCase{6, false},
                                           OrientationCase{7, false}, OrientationCase{8, false}, OrientationCase{6, true},
                                           OrientationCase{1, true}),
                         [](const auto &tested) {
                             return "Orientation" + std::to_string(tested.param.orientation) +
                                    (tested.param.progressive ? "Progressive" : "");
                         });

}  // namespace
}  // namespace vp
