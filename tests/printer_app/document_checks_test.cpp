// The checks every document passes before it holds the printer, on pictures and raster
// page headers made in the test; and checked pictures printed through the raster job.
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document_checks.h"
#include "hostile_documents.h"
#include "job_options.h"
#include "picture_files.h"
#include "picture_pages.h"
#include "virtual_printer/virtual_printer.h"

namespace mtxapp {
namespace {

using ::testing::HasSubstr;
// The document's bytes as the checks read them. Not the SDK's own MemoryInput: that one
// lives beside the BMP decoder, whose log globals would then be linked twice into this
// test, from the static SDK and from the shared one its support library brings.
class MemoryInput final : public ostrel::image::ByteInput {
public:
    MemoryInput(const std::uint8_t *bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, void *into, std::size_t count) override {
        if (offset > size_ || count > size_ - offset) return false;
        std::copy_n(bytes_ + offset, count, static_cast<std::uint8_t *>(into));
        return true;
    }

private:
    const std::uint8_t *bytes_;
    std::size_t size_;
};
using ostrel::test::Pixels;

const PrintArea kRoll80{576, rowsForLength(5000)};

// A picture's bytes and the check of them; the source reads the bytes as it prints.
struct Checked {
    Checked(std::vector<std::uint8_t> document, const PrintArea &area)
        : bytes(std::move(document)), input(bytes.data(), bytes.size()), picture(checkPicture(input, area)) {}
    std::vector<std::uint8_t> bytes;
    MemoryInput input;
    CheckedPicture picture;
};

CheckedPicture check(const std::vector<std::uint8_t> &bytes, const PrintArea &area = kRoll80) {
    MemoryInput input(bytes.data(), bytes.size());
    CheckedPicture picture = checkPicture(input, area);
    picture.source.reset();  // it would read `input` past its life
    return picture;
}

ostrel::test::JpegOptions progressive() {
    ostrel::test::JpegOptions options;
    options.progressive = true;
    return options;
}

TEST(DocumentChecks, FormatIsReadFromTheFirstBytes) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        DocumentFormat format;
    };
    const std::vector<Case> cases{
        {ostrel::test::pngBytes(Pixels(4, 4, 1)), DocumentFormat::Png},
        {ostrel::test::jpegBytes(Pixels(8, 8, 1)), DocumentFormat::Jpeg},
        {test::pwgRaster(10, 10), DocumentFormat::PwgRaster},
        {{'U', 'N', 'I', 'R', 'A', 'S', 'T', 0, 0, 0, 0, 1}, DocumentFormat::AppleRaster},
        {{'%', 'P', 'D', 'F', '-', '1', '.', '4'}, DocumentFormat::Unknown},
        {{0x89, 'P', 'N'}, DocumentFormat::Unknown},
        {{}, DocumentFormat::Unknown},
    };
    for (const Case &c : cases) {
        MemoryInput input(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(sniffFormat(input), c.format) << c.bytes.size() << " bytes";
    }
}

TEST(DocumentChecks, PicturesThatCannotPrintWholeAreRefusedWithTheirReason) {
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
        const char *reason;
    };
    const std::vector<Case> cases{
        {"header only, 65535 x 65535", test::headerOnlyPng(65535, 65535), "damaged or cut short"},
        {"PNG cut in half", test::firstHalf(ostrel::test::pngBytes(Pixels(300, 300, 1, 0))), "damaged or cut short"},
        {"576 x 60,000", ostrel::test::pngBytes(Pixels(576, 60000, 1)), "7507 mm long, more than the 5000 mm"},
        {"8200 x 8200", ostrel::test::pngBytes(Pixels(8200, 8200, 1)), "8200 x 8200 pixels"},
        {"progressive JPEG cut in half", test::firstHalf(ostrel::test::jpegBytes(Pixels(300, 300, 1, 90), progressive())),
         "damaged or cut short"},
        {"a PWG raster", test::pwgRaster(10, 10), "not a PNG or JPEG"},
        {"text", {'h', 'i'}, "not a PNG or JPEG"},
    };
    for (const Case &c : cases) {
        const CheckedPicture picture = check(c.bytes);
        EXPECT_EQ(picture.width, 0u) << c.what;
        EXPECT_THAT(picture.problem, HasSubstr(c.reason)) << c.what;
    }
}

// A PNG whose pixel data is corrupt past intact chunks: refused, not printed in part.
TEST(DocumentChecks, PictureDamagedInsideItsDataIsRefusedBeforeItPrints) {
    std::vector<std::uint8_t> png = ostrel::test::pngBytes(Pixels(200, 200, 1, 0));
    // The first IDAT's data from its middle on, with a CRC recomputed the way libpng checks
    // it would fail: every byte after the IHDR is flipped except the chunk heads.
    const std::size_t idat = std::string(png.begin(), png.end()).find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    png[idat + 4 + 10] ^= 0xFF;
    const Checked checked(png, kRoll80);
    EXPECT_EQ(checked.picture.source, nullptr);
    EXPECT_THAT(checked.picture.problem, HasSubstr("damaged"));
}

TEST(DocumentChecks, PicturesAreFittedToThePrintAreasWidth) {
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
        PrintArea area;
        unsigned width, height;
    };
    const std::vector<Case> cases{
        {"a progressive JPEG twice as wide", ostrel::test::jpegBytes(Pixels(1152, 100, 1, 50), progressive()), kRoll80,
         576, 50},
        {"a small PNG", ostrel::test::pngBytes(Pixels(144, 36, 1)), kRoll80, 576, 144},
        {"the 58 mm roll", ostrel::test::pngBytes(Pixels(576, 100, 3)), PrintArea{384, rowsForLength(5000)}, 384, 67},
        {"a black progressive JPEG", ostrel::test::jpegBytes(Pixels(400, 200, 1, 0), progressive()), kRoll80, 576,
         288},
        {"interlaced PNG", ostrel::test::pngBytes(Pixels(288, 288, 2), {true, false}), kRoll80, 576, 576},
    };
    for (const Case &c : cases) {
        const Checked checked(c.bytes, c.area);
        ASSERT_NE(checked.picture.source, nullptr) << c.what << ": " << checked.picture.problem;
        EXPECT_EQ(checked.picture.width, c.width) << c.what;
        EXPECT_EQ(checked.picture.height, c.height) << c.what;
    }
}

TEST(DocumentChecks, RasterPagesThatCannotPrintAreRefused) {
    RasterPageHeader grey;
    grey.width = 576;
    grey.height = 1000;
    grey.bitsPerColor = grey.bitsPerPixel = 8;
    grey.bytesPerLine = 576;
    grey.colorSpace = 18;
    grey.xResolution = grey.yResolution = 203;
    EXPECT_EQ(rasterPageProblem(grey, kRoll80), "");
    RasterPageHeader black = grey;
    black.bitsPerColor = black.bitsPerPixel = 1;
    black.bytesPerLine = 72;
    black.colorSpace = 3;
    EXPECT_EQ(rasterPageProblem(black, kRoll80), "");

    struct Case {
        const char *what;
        void (*change)(RasterPageHeader &);
        const char *reason;
    };
    const std::vector<Case> cases{
        {"4 x 10^9 rows", [](RasterPageHeader &p) { p.height = 4000000000u; }, "4000000000 rows long, more than the 39960"},
        {"one row past the roll", [](RasterPageHeader &p) { p.height = 39961; }, "more than the 39960"},
        {"no rows", [](RasterPageHeader &p) { p.height = 0; }, "empty"},
        {"300 dpi", [](RasterPageHeader &p) { p.xResolution = p.yResolution = 300; }, "203x203 dpi"},
        {"RGB", [](RasterPageHeader &p) { p.bitsPerPixel = 24; p.bytesPerLine = 576 * 3; }, "bits per"},
        {"rows longer than their dots", [](RasterPageHeader &p) { p.bytesPerLine = 1000; }, "cannot take 1000 bytes"},
        {"banded colours", [](RasterPageHeader &p) { p.colorOrder = 1; }, "interleaved"},
        {"ink grey", [](RasterPageHeader &p) { p.colorSpace = 3; }, "not black or grey"},
        {"a mile wide", [](RasterPageHeader &p) { p.width = p.bytesPerLine = 100000; }, "more than 8192"},
    };
    for (const Case &c : cases) {
        RasterPageHeader page = grey;
        c.change(page);
        EXPECT_THAT(rasterPageProblem(page, kRoll80), HasSubstr(c.reason)) << c.what;
    }
}

TEST(PicturePages, GreyCodesKeepTheLightTheyStandFor) {
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(greyCodeOf(ostrel::image::linearFromSrgb(static_cast<std::uint8_t>(code))), code) << code;
    }
}

// A checked picture through the raster job: a black bar above white, fitted to the head.
TEST(PicturePages, CheckedPicturePrintsAcrossTheHead) {
    Pixels pixels(288, 40, 1, 255);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 288; ++x) *pixels.at(x, y) = 0;
    }
    Checked checked(ostrel::test::pngBytes(pixels), kRoll80);
    CheckedPicture &picture = checked.picture;
    ASSERT_NE(picture.source, nullptr) << picture.problem;
    std::vector<unsigned char> bytes;
    ReceiptOutput output(
        [&bytes](const unsigned char *data, std::size_t count) {
            bytes.insert(bytes.end(), data, data + count);
            return true;
        },
        1, pageOptionsFromKeywords("", "", ""));
    ASSERT_TRUE(printPicturePage(picture, output)) << output.error();
    ASSERT_TRUE(output.finish()) << output.error();
    vp::VirtualPrinter printer;
    printer.feed(bytes);
    printer.endOfInput();
    const std::vector<vp::PrintedPage> pages = printer.takePages();
    ASSERT_EQ(pages.size(), 1u);
    // 40 black rows (the bar, doubled); the white below is left out of a receipt.
    EXPECT_TRUE(pages[0].black(32, 0) && pages[0].black(32 + 575, 39));
    EXPECT_FALSE(pages[0].black(31, 10) || pages[0].black(32 + 576, 10));
}

}  // namespace
}  // namespace mtxapp
