// Pages as the printer application renders them (1-bit and 8-bit grey rows), through the
// shared raster job, printed by the virtual printer.
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "job_options.h"
#include "receipt_output.h"
#include "graphics/dither.h"
#include "virtual_printer/virtual_printer.h"

namespace mtxapp {
namespace {

// The receipt picture is the 80 mm roll: the head's 576 dots between 32-dot margins.
constexpr int kRollMargin = 32;

struct Printed {
    bool ok = false;
    std::string error;
    std::vector<vp::PrintedPage> receipts;
    std::vector<std::string> transcript;
};

// Prints pages of `rows` (each a whole row as the page's format gives it).
Printed print(const RasterPage &page, const std::vector<std::vector<unsigned char>> &rows, int pages = 1,
              rasterjob::PageOptions options = pageOptionsFromKeywords("", "", ""), int copies = 1,
              unsigned pagesPerCopy = 0) {
    std::vector<unsigned char> bytes;
    ReceiptOutput output(
        [&bytes](const unsigned char *data, std::size_t count) {
            bytes.insert(bytes.end(), data, data + count);
            return true;
        },
        copies, options, pagesPerCopy);
    bool ok = true;
    for (int p = 0; p < pages && ok; ++p) {
        ok = output.beginPage(page);
        for (const auto &row : rows) ok = ok && output.addRow(row.data());
        ok = ok && output.endPage();
    }
    ok = ok && output.finish();
    Printed printed;
    printed.ok = ok;
    printed.error = output.error();
    vp::VirtualPrinter printer;
    printer.feed(bytes);
    printer.endOfInput();
    printed.receipts = printer.takePages();
    for (const vp::PrintedPage &receipt : printed.receipts) {
        printed.transcript.insert(printed.transcript.end(), receipt.transcript.begin(), receipt.transcript.end());
    }
    return printed;
}

int blackInRow(const vp::PrintedPage &page, int y, int from, int to) {
    int count = 0;
    for (int x = from; x < to; ++x) count += page.black(x, y) ? 1 : 0;
    return count;
}

// Grey rows are dithered by the SDK's ditherer with the job's method and brightness: the
// receipt carries, dot for dot, what that ditherer makes of the same rows.
TEST(ReceiptOutput, GreyRowsPrintTheDotsOfTheSdksDitherer) {
    constexpr unsigned kWidth = 576;
    constexpr unsigned kHeight = 40;
    RasterPage page;
    page.width = kWidth;
    page.height = kHeight;
    page.bitsPerDot = 8;
    std::vector<std::vector<unsigned char>> rows;
    for (unsigned y = 0; y < kHeight; ++y) {
        std::vector<unsigned char> row(kWidth);
        for (unsigned x = 0; x < kWidth; ++x) row[x] = static_cast<unsigned char>((x * 255 / kWidth + y * 3) % 250);
        rows.push_back(row);
    }
    const struct {
        rasterjob::Dithering dithering;
        ostrel::dither::Method method;
        unsigned gain;
    } cases[] = {{rasterjob::Dithering::ErrorDiffusion, ostrel::dither::Method::FloydSteinberg, rasterjob::kDefaultDotGain},
                 {rasterjob::Dithering::Ordered, ostrel::dither::Method::Ordered, 0}};
    for (const auto &c : cases) {
        rasterjob::PageOptions options = pageOptionsFromKeywords("", "", "");
        options.dithering = c.dithering;
        options.dotGain = c.gain;
        options.length = rasterjob::PageLength::Full;
        const Printed printed = print(page, rows, 1, options);
        ASSERT_TRUE(printed.ok) << printed.error;
        ASSERT_EQ(printed.receipts.size(), 1u);
        ostrel::dither::RowDitherer ditherer(static_cast<int>(kWidth), c.method, static_cast<int>(c.gain));
        std::vector<std::uint8_t> packed(static_cast<std::size_t>(ostrel::dither::RowDitherer::packedRowBytes(kWidth)));
        int differing = 0;
        for (unsigned y = 0; y < kHeight; ++y) {
            ditherer.ditherGreyRow(rows[y].data(), packed.data());
            for (unsigned x = 0; x < kWidth; ++x) {
                const bool expected = (packed[x / 8] >> (7 - x % 8)) & 1;
                differing += printed.receipts[0].black(kRollMargin + static_cast<int>(x), static_cast<int>(y)) != expected;
            }
        }
        EXPECT_EQ(differing, 0) << "method " << static_cast<int>(c.dithering);
    }
}

// A grey page: black on the left half, white on the right, a 50 % grey band under it
// (sRGB 188 is half the light), which the ordered pattern without dot gain prints as
// exactly half the dots.
TEST(ReceiptOutput, GreyPagesPrintDithered) {
    RasterPage page;
    page.width = 576;
    page.height = 16;
    page.bitsPerDot = 8;
    std::vector<std::vector<unsigned char>> rows;
    for (int y = 0; y < 8; ++y) {
        std::vector<unsigned char> row(576, 255);
        std::fill_n(row.begin(), 288, 0);
        rows.push_back(row);
    }
    for (int y = 0; y < 8; ++y) rows.emplace_back(576, 188);
    rasterjob::PageOptions options = pageOptionsFromKeywords("", "", "");
    options.dithering = rasterjob::Dithering::Ordered;
    options.dotGain = 0;
    const Printed printed = print(page, rows, 1, options);
    ASSERT_TRUE(printed.ok) << printed.error;
    ASSERT_EQ(printed.receipts.size(), 1u);
    const vp::PrintedPage &receipt = printed.receipts[0];
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(blackInRow(receipt, y, kRollMargin, kRollMargin + 288), 288) << y;
        EXPECT_EQ(blackInRow(receipt, y, kRollMargin + 288, kRollMargin + 576), 0) << y;
    }
    int half = 0;
    for (int y = 8; y < 16; ++y) half += blackInRow(receipt, y, kRollMargin, kRollMargin + 576);
    EXPECT_EQ(half, 576 * 8 / 2);
}

// The 58 mm roll: PAPPL renders the roll's whole width (463 dots at 203 dpi) with 5 mm side
// margins; its printable 384 dots land in the middle of the head, as the CUPS driver puts
// them, and the 80 mm roll's printable 576 dots fill the head.
TEST(ReceiptOutput, RollsPrintableWidthIsCentredUnderTheHead) {
    struct Case {
        unsigned pageWidth, margin, printable;
    };
    for (const Case &c : {Case{463, 40, 384}, Case{639, 31, 576}}) {
        RasterPage page;
        page.width = c.pageWidth;
        page.height = 1;
        std::vector<unsigned char> row((c.pageWidth + 7) / 8, 0);
        for (unsigned x = c.margin; x < c.margin + c.printable; ++x) row[x / 8] |= 0x80 >> (x % 8);
        const Printed printed = print(page, {row});
        ASSERT_TRUE(printed.ok) << printed.error;
        ASSERT_EQ(printed.receipts.size(), 1u);
        const vp::PrintedPage &receipt = printed.receipts[0];
        const int left = kRollMargin + (576 - static_cast<int>(c.printable)) / 2;
        EXPECT_EQ(blackInRow(receipt, 0, 0, receipt.width), static_cast<int>(c.printable)) << c.pageWidth;
        EXPECT_TRUE(receipt.black(left, 0) && !receipt.black(left - 1, 0)) << c.pageWidth;
    }
}

// The job's options: a cut after every page or only at the end, the drawer pulse before
// the first row or after the last.
TEST(ReceiptOutput, CutsAndDrawerPulseFollowTheOptions) {
    RasterPage page;
    page.width = 576;
    page.height = 2;
    const std::vector<std::vector<unsigned char>> rows(2, std::vector<unsigned char>(72, 0xF0));
    struct Case {
        const char *cut, *drawer;
        std::size_t receipts;
        int cuts;
        bool pulseFirst, pulseLast;
    };
    const std::vector<Case> cases{
        {"page", "none", 2, 2, false, false},
        {"copy", "before-job", 1, 1, true, false},
        {"none", "after-job", 1, 0, false, true},
    };
    for (const Case &c : cases) {
        const Printed printed = print(page, rows, 2, pageOptionsFromKeywords(c.cut, c.drawer, "pin-5"));
        ASSERT_TRUE(printed.ok) << printed.error;
        EXPECT_EQ(printed.receipts.size(), c.receipts) << c.cut;
        const auto cuts = std::count_if(printed.transcript.begin(), printed.transcript.end(),
                                        [](const std::string &line) { return line.find("GS V cut") == 0; });
        EXPECT_EQ(cuts, c.cuts) << c.cut;
        std::vector<std::size_t> pulses, rasters;
        for (std::size_t i = 0; i < printed.transcript.size(); ++i) {
            if (printed.transcript[i].find("ESC p drawer pulse") == 0) pulses.push_back(i);
            if (printed.transcript[i].find("raster") != std::string::npos) rasters.push_back(i);
        }
        ASSERT_FALSE(rasters.empty());
        EXPECT_EQ(pulses.size(), c.pulseFirst || c.pulseLast ? 1u : 0u) << c.drawer;
        if (c.pulseFirst) {
            EXPECT_LT(pulses.at(0), rasters.front());
        }
        if (c.pulseLast) {
            EXPECT_GT(pulses.at(0), rasters.back());
        }
    }
}

// Each copy is cut off, whether the raster job repeats a two-page document or the print
// system renders a picture again for every copy; without the copy cut, one strip.
TEST(ReceiptOutput, EveryCopyIsCutOffHoweverTheCopiesCome) {
    RasterPage page;
    page.width = 576;
    page.height = 2;
    const std::vector<std::vector<unsigned char>> rows(2, std::vector<unsigned char>(72, 0xF0));
    struct Case {
        const char *what;
        int pages, copies;
        unsigned pagesPerCopy;
        const char *cut;
        std::size_t receipts;
    };
    const std::vector<Case> cases{
        {"2-page raster, 3 copies", 2, 3, 0, "copy", 3},
        {"picture rendered 3 times", 3, 1, 1, "copy", 3},
        {"2-page raster, 2 copies, no cut", 2, 2, 0, "none", 1},
        {"picture rendered 3 times, no cut", 3, 1, 1, "none", 1},
        {"picture rendered 2 times, page cut", 2, 1, 1, "page", 2},
    };
    for (const Case &c : cases) {
        const Printed printed =
            print(page, rows, c.pages, pageOptionsFromKeywords(c.cut, "", ""), c.copies, c.pagesPerCopy);
        ASSERT_TRUE(printed.ok) << c.what << ": " << printed.error;
        EXPECT_EQ(printed.receipts.size(), c.receipts) << c.what;
        int rowsPrinted = 0;
        for (const vp::PrintedPage &receipt : printed.receipts) {
            for (int y = 0; y < receipt.height; ++y) {
                rowsPrinted += blackInRow(receipt, y, 0, receipt.width) > 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(rowsPrinted, 2 * c.pages * c.copies) << c.what;
    }
}

TEST(ReceiptOutput, PagesOfOtherDepthsAreRefusedWithTheReason) {
    RasterPage page;
    page.width = 576;
    page.height = 1;
    page.bitsPerDot = 24;
    const Printed printed = print(page, {std::vector<unsigned char>(576 * 3, 0)});
    EXPECT_FALSE(printed.ok);
    EXPECT_THAT(printed.error, ::testing::HasSubstr("24 bits per dot"));
}

}  // namespace
}  // namespace mtxapp
