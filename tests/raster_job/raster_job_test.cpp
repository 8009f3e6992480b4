// The raster job without any print system: pages given row by row, the bytes printed by the
// virtual printer in-process, and the calls out of order refused with the reason.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "raster_job.h"
#include "virtual_printer/virtual_printer.h"

namespace rasterjob {
namespace {

using ::testing::HasSubstr;

constexpr int kRollMargin = 32;  // the virtual printer's picture shows the whole 80 mm roll

PageFormat pageOf(unsigned width, unsigned height) {
    PageFormat format;
    format.width = width;
    format.height = height;
    format.bytesPerLine = (width + 7) / 8;
    return format;
}

// A page whose only black dots are at (x, y) for each of `dots`, printed by the job.
struct Printed {
    bool ok = false;
    std::string error;
    std::vector<vp::PrintedPage> receipts;
};

Printed print(const PageFormat &format, const std::vector<std::pair<unsigned, unsigned>> &dots, int copies = 1) {
    vp::Bytes bytes;
    RasterJob job([&](const unsigned char *data, std::size_t count) {
        bytes.insert(bytes.end(), data, data + count);
        return true;
    }, copies);
    std::vector<unsigned char> row(format.bytesPerLine);
    bool ok = job.beginPage(format);
    for (unsigned y = 0; y < format.height && ok; ++y) {
        std::fill(row.begin(), row.end(), format.oneIsBlack ? 0x00 : 0xFF);
        for (const auto &[x, at] : dots) {
            if (at != y) continue;
            const auto bit = static_cast<unsigned char>(0x80 >> (x % 8));
            row[x / 8] = format.oneIsBlack ? row[x / 8] | bit : row[x / 8] & ~bit;
        }
        ok = job.addRow(row.data());
    }
    ok = ok && job.endPage() && job.finish();
    Printed printed;
    printed.ok = ok;
    printed.error = job.error();
    vp::VirtualPrinter printer;
    printer.feed(bytes);
    printer.endOfInput();
    printed.receipts = printer.takePages();
    return printed;
}

std::vector<std::pair<int, int>> blackDots(const vp::PrintedPage &page) {
    std::vector<std::pair<int, int>> dots;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            if (page.black(x, y)) dots.emplace_back(x - kRollMargin, y);
        }
    }
    return dots;
}

// A page's middle dot prints under the head's middle (dot 288), whatever the page's width:
// narrower pages are not pushed to the left of the head, wider ones give their middle.
TEST(RasterJob, EveryPagesMiddleIsUnderTheHeadsMiddle) {
    for (unsigned width : {8u, 384u, 464u, 576u, 640u, 1680u, 8192u}) {
        const Printed printed = print(pageOf(width, 1), {{width / 2, 0}});
        ASSERT_TRUE(printed.ok) << width << ": " << printed.error;
        ASSERT_EQ(printed.receipts.size(), 1u) << width;
        EXPECT_EQ(blackDots(printed.receipts[0]), (std::vector<std::pair<int, int>>{{288, 0}})) << width << " dots";
    }
}

// The paper the printer uses: the printed rows alone, or the page's whole length when the
// page keeps it; the rows between two printed ones keep their distance either way.
TEST(RasterJob, PaperUsedIsThePrintedHeightOrThePagesLength) {
    for (PageLength length : {PageLength::Printed, PageLength::Full}) {
        PageFormat format = pageOf(640, 400);
        format.options.length = length;
        const Printed printed = print(format, {{320, 100}, {320, 250}});
        ASSERT_TRUE(printed.ok) << printed.error;
        ASSERT_EQ(printed.receipts.size(), 1u);
        const int top = length == PageLength::Full ? 100 : 0;
        EXPECT_EQ(blackDots(printed.receipts[0]), (std::vector<std::pair<int, int>>{{288, top}, {288, top + 150}}));
        EXPECT_EQ(printed.receipts[0].height, length == PageLength::Full ? 400 : 151);
    }
}

// Copies come out as receipts of their own, cut apart; without a cut the paper is fed to
// the tear bar after each, so the virtual printer sees one strip.
TEST(RasterJob, EachCopyEndsWithItsCutOrTearFeed) {
    PageFormat format = pageOf(576, 10);
    const Printed cut = print(format, {{0, 0}, {0, 9}}, 3);
    ASSERT_TRUE(cut.ok) << cut.error;
    ASSERT_EQ(cut.receipts.size(), 3u);
    for (const vp::PrintedPage &receipt : cut.receipts) EXPECT_EQ(receipt.height, 10);

    format.options.cut = CutMode::None;
    const Printed torn = print(format, {{0, 0}, {0, 9}}, 2);
    ASSERT_TRUE(torn.ok) << torn.error;
    ASSERT_EQ(torn.receipts.size(), 1u);
    EXPECT_EQ(torn.receipts[0].height, 2 * (10 + static_cast<int>(kTearBarFeedDots)));
}

TEST(RasterJob, CallsOutOfOrderFailTheJobWithTheReason) {
    const std::vector<unsigned char> row(1, 0x80);
    struct Case {
        const char *name;
        std::function<bool(RasterJob &)> calls;
        const char *reason;
    };
    const std::vector<Case> cases{
        {"a row before any page", [&](RasterJob &job) { return job.addRow(row.data()); }, "outside a page"},
        {"a page that ends early",
         [&](RasterJob &job) { return job.beginPage(pageOf(8, 2)) && job.addRow(row.data()) && job.endPage(); },
         "ends after 1 of its 2 rows"},
        {"a row too many",
         [&](RasterJob &job) { return job.beginPage(pageOf(8, 1)) && job.addRow(row.data()) && job.addRow(row.data()); },
         "more than its 1 rows"},
        {"a page inside a page",
         [&](RasterJob &job) { return job.beginPage(pageOf(8, 1)) && job.beginPage(pageOf(8, 1)); },
         "before the last one ended"},
        {"the end of a job inside a page",
         [&](RasterJob &job) { return job.beginPage(pageOf(8, 1)) && job.finish(); }, "ends after 0 of its 1 rows"},
        {"a job without pages", [&](RasterJob &job) { return job.finish(); }, "no page"},
        {"a page of 8 bits", [&](RasterJob &job) {
             PageFormat format = pageOf(8, 1);
             format.bitsPerDot = 8;
             return job.beginPage(format);
         },
         "1 bit per dot"},
    };
    for (const Case &c : cases) {
        RasterJob job([](const unsigned char *, std::size_t) { return true; });
        EXPECT_FALSE(c.calls(job)) << c.name;
        EXPECT_TRUE(job.failed()) << c.name;
        EXPECT_THAT(job.error(), HasSubstr(c.reason)) << c.name;
        EXPECT_FALSE(job.finish()) << c.name << ": a failed job stays failed";
    }
}

}  // namespace
}  // namespace rasterjob
