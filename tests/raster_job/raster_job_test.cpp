// The raster job without any print system: pages given row by row, the bytes printed by the
// virtual printer in-process, and the calls out of order refused with the reason. Grey
// pages against the SDK's ditherer on the same rows.
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/dither.h"
#include "ostrel.h"
#include "raster_job.h"
#include "test_log.h"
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
         "1 bit per dot or 8-bit grey"},
    };
    for (const Case &c : cases) {
        RasterJob job([](const unsigned char *, std::size_t) { return true; });
        EXPECT_FALSE(c.calls(job)) << c.name;
        EXPECT_TRUE(job.failed()) << c.name;
        EXPECT_THAT(job.error(), HasSubstr(c.reason)) << c.name;
        EXPECT_FALSE(job.finish()) << c.name << ": a failed job stays failed";
    }
}

// Grey pages: rows of 8-bit grey (0 black, 255 white unless the page is in ink).
using GreyRows = std::vector<std::vector<unsigned char>>;

PageFormat greyPageOf(unsigned width, unsigned height, PageOptions options = {}) {
    PageFormat format;
    format.width = width;
    format.height = height;
    format.bytesPerLine = width;
    format.bitsPerColour = format.bitsPerDot = 8;
    format.oneIsBlack = false;
    format.options = options;
    return format;
}

GreyRows flatGrey(unsigned width, unsigned height, unsigned char grey) {
    return GreyRows(height, std::vector<unsigned char>(width, grey));
}

struct GreyPrint {
    bool ok = false;
    std::string error;
    vp::Bytes bytes;
    std::vector<vp::PrintedPage> receipts;
    vp::PrinterSettings settings;
};

GreyPrint printRows(const PageFormat &format, const GreyRows &rows) {
    GreyPrint printed;
    RasterJob job([&](const unsigned char *data, std::size_t count) {
        printed.bytes.insert(printed.bytes.end(), data, data + count);
        return true;
    });
    bool ok = job.beginPage(format);
    for (const auto &row : rows) ok = ok && job.addRow(row.data());
    printed.ok = ok && job.endPage() && job.finish();
    printed.error = job.error();
    vp::VirtualPrinter printer;
    printer.feed(printed.bytes);
    printer.endOfInput();
    printed.receipts = printer.takePages();
    printed.settings = printer.settings();
    return printed;
}

// The black dots of a receipt under the page: page dot x lies under head dot
// (576 - width) / 2 + x when the page is no wider than the head.
std::vector<std::vector<bool>> dotsUnderPage(const vp::PrintedPage &receipt, unsigned width, unsigned height) {
    const int left = kRollMargin + static_cast<int>(576 - width) / 2;
    std::vector<std::vector<bool>> dots(height, std::vector<bool>(width));
    for (unsigned y = 0; y < height && static_cast<int>(y) < receipt.height; ++y) {
        for (unsigned x = 0; x < width; ++x) dots[y][x] = receipt.black(left + static_cast<int>(x), static_cast<int>(y));
    }
    return dots;
}

double shareOfBlack(const std::vector<std::vector<bool>> &dots) {
    std::size_t black = 0;
    std::size_t all = 0;
    for (const auto &row : dots) {
        for (bool dot : row) black += dot ? 1 : 0;
        all += row.size();
    }
    return static_cast<double>(black) / static_cast<double>(all);
}

// A picture with every grey, flat areas and sharp edges: what a photo or a logo brings.
GreyRows testGreys(unsigned width, unsigned height) {
    GreyRows rows(height, std::vector<unsigned char>(width));
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const unsigned ramp = x * 255 / (width - 1);
            rows[y][x] = static_cast<unsigned char>(y < height / 3 ? ramp : y < 2 * height / 3 ? (x / 16 % 2) * 255 : (ramp + y * 37) % 256);
        }
    }
    return rows;
}

// Each method and brightness prints exactly what the SDK's ditherer makes of the same
// rows: the job brings no dithering of its own.
TEST(RasterJobGrey, PrintsTheDotsOfTheSdksDithererForEachMethodAndBrightness) {
    const struct {
        Dithering dithering;
        ostrel::dither::Method method;
    } methods[] = {{Dithering::ErrorDiffusion, ostrel::dither::Method::FloydSteinberg},
                   {Dithering::Threshold, ostrel::dither::Method::Threshold},
                   {Dithering::Ordered, ostrel::dither::Method::Ordered},
                   {Dithering::Atkinson, ostrel::dither::Method::Atkinson}};
    for (const unsigned width : {576u, 101u}) {
        const unsigned height = 90;
        const GreyRows rows = testGreys(width, height);
        for (const auto &m : methods) {
            for (const unsigned gain : {0u, kDefaultDotGain, kMaxDotGain}) {
                PageOptions options;
                options.dithering = m.dithering;
                options.dotGain = gain;
                options.length = PageLength::Full;  // row y of the page is row y of the receipt
                const GreyPrint printed = printRows(greyPageOf(width, height, options), rows);
                ASSERT_TRUE(printed.ok) << printed.error;
                ASSERT_EQ(printed.receipts.size(), 1u);
                ASSERT_EQ(printed.receipts[0].height, static_cast<int>(height));

                ostrel::dither::RowDitherer ditherer(static_cast<int>(width), m.method, static_cast<int>(gain));
                std::vector<std::uint8_t> packed(static_cast<std::size_t>(ostrel::dither::RowDitherer::packedRowBytes(static_cast<int>(width))));
                std::vector<std::vector<bool>> expected(height, std::vector<bool>(width));
                for (unsigned y = 0; y < height; ++y) {
                    ditherer.ditherGreyRow(rows[y].data(), packed.data());
                    for (unsigned x = 0; x < width; ++x) expected[y][x] = (packed[x / 8] >> (7 - x % 8)) & 1;
                }
                EXPECT_EQ(dotsUnderPage(printed.receipts[0], width, height), expected)
                    << width << " dots, method " << static_cast<int>(m.dithering) << ", gain " << gain;
            }
        }
    }
}

// A row of paper white prints no dot and carries no error on: the picture below white
// paper prints as it would alone, and the white stays free of stray dots.
TEST(RasterJobGrey, APictureBelowWhitePaperPrintsAsItWouldAlone) {
    constexpr unsigned kWidth = 120;
    const GreyRows above = testGreys(kWidth, 30);
    GreyRows below = testGreys(kWidth, 31);
    below.erase(below.begin());  // another picture than the one above
    for (const Dithering dithering : {Dithering::ErrorDiffusion, Dithering::Ordered, Dithering::Atkinson}) {
        PageOptions options;
        options.dithering = dithering;
        options.length = PageLength::Full;
        GreyRows page = above;
        page.insert(page.end(), 12, std::vector<unsigned char>(kWidth, 255));
        page.insert(page.end(), below.begin(), below.end());
        const GreyPrint both = printRows(greyPageOf(kWidth, static_cast<unsigned>(page.size()), options), page);
        const GreyPrint alone = printRows(greyPageOf(kWidth, 30, options), below);
        ASSERT_TRUE(both.ok && alone.ok) << both.error << alone.error;
        ASSERT_EQ(both.receipts.size(), 1u);
        const auto bothDots = dotsUnderPage(both.receipts[0], kWidth, static_cast<unsigned>(page.size()));
        const auto aloneDots = dotsUnderPage(alone.receipts[0], kWidth, 30);
        const std::vector<std::vector<bool>> gap(bothDots.begin() + 30, bothDots.begin() + 42);
        EXPECT_EQ(shareOfBlack(gap), 0.0) << static_cast<int>(dithering);
        EXPECT_EQ(std::vector<std::vector<bool>>(bothDots.begin() + 42, bothDots.end()), aloneDots)
            << static_cast<int>(dithering);
    }
}

// By hand: without dot gain, sRGB grey 188 is 50.3 % of white's light, an ink coverage of
// 2036/4096; the 8 x 8 ordered pattern's thresholds are 64 m + 32 (m = 0..63), and 32 of
// them lie below 2036. So every 8 x 8 cell gets exactly 32 dots, in the same places.
TEST(RasterJobGrey, HalfGreyUnderTheOrderedPatternGivesExactlyHalfTheDots) {
    PageOptions options;
    options.dithering = Dithering::Ordered;
    options.dotGain = 0;
    const GreyPrint printed = printRows(greyPageOf(64, 64, options), flatGrey(64, 64, 188));
    ASSERT_TRUE(printed.ok) << printed.error;
    ASSERT_EQ(printed.receipts.size(), 1u);
    const auto dots = dotsUnderPage(printed.receipts[0], 64, 64);
    EXPECT_DOUBLE_EQ(shareOfBlack(dots), 0.5);
    for (unsigned y = 0; y < 64; ++y) {
        for (unsigned x = 0; x < 64; ++x) {
            ASSERT_EQ(dots[y][x], dots[y % 8][x % 8]) << "the pattern repeats every 8 dots, at " << x << "," << y;
        }
    }
    // Full black is every dot.
    const GreyPrint black = printRows(greyPageOf(64, 8, options), flatGrey(64, 8, 0));
    ASSERT_EQ(black.receipts.size(), 1u);
    EXPECT_DOUBLE_EQ(shareOfBlack(dotsUnderPage(black.receipts[0], 64, 8)), 1.0);
}

// Thermal paper shows a share of dots darker than it is; the default brightness puts fewer
// dots in the light and middle greys than their ink share, and keeps the shadows apart.
TEST(RasterJobGrey, TheDefaultBrightnessLightensMidGreysAndKeepsShadowsApart) {
    const struct {
        unsigned char grey;
        double inkShare;  // what the grey asks for: 1 - grey / 255
    } greys[] = {{230, 0.098}, {191, 0.251}, {128, 0.498}, {64, 0.749}};
    double lastShare = 0;
    for (const auto &g : greys) {
        const GreyPrint printed = printRows(greyPageOf(256, 256), flatGrey(256, 256, g.grey));
        ASSERT_TRUE(printed.ok) << printed.error;
        ASSERT_EQ(printed.receipts.size(), 1u);
        const double share = shareOfBlack(dotsUnderPage(printed.receipts[0], 256, 256));
        EXPECT_LT(share, g.inkShare) << "grey " << int{g.grey};
        EXPECT_GT(share, lastShare) << "grey " << int{g.grey};
        lastShare = share;
    }
    // A 10 % grey: fewer than 10 % dots.
    const GreyPrint tenPercent = printRows(greyPageOf(256, 256), flatGrey(256, 256, 230));
    EXPECT_LT(shareOfBlack(dotsUnderPage(tenPercent.receipts[0], 256, 256)), 0.10);
    // Shadows: 87.5 %, 94 % and full black stay three different shares of dots.
    std::vector<double> shadows;
    for (unsigned char grey : {32, 16, 0}) {
        const GreyPrint printed = printRows(greyPageOf(256, 64), flatGrey(256, 64, grey));
        shadows.push_back(shareOfBlack(dotsUnderPage(printed.receipts[0], 256, 64)));
    }
    EXPECT_LT(shadows[0] + 0.04, shadows[1]);
    EXPECT_LT(shadows[1] + 0.04, shadows[2]);
    EXPECT_DOUBLE_EQ(shadows[2], 1.0);
    // More gain is lighter.
    PageOptions darker;
    darker.dotGain = 10;
    const GreyPrint dark = printRows(greyPageOf(256, 256, darker), flatGrey(256, 256, 128));
    const GreyPrint normal = printRows(greyPageOf(256, 256), flatGrey(256, 256, 128));
    EXPECT_GT(shareOfBlack(dotsUnderPage(dark.receipts[0], 256, 256)),
              shareOfBlack(dotsUnderPage(normal.receipts[0], 256, 256)) + 0.1);
}

// An ink page (255 black, as CUPS's K space) prints as the light page it inverts.
TEST(RasterJobGrey, AnInkPagePrintsAsTheLightPageItInverts) {
    const GreyRows light = testGreys(200, 40);
    GreyRows ink = light;
    for (auto &row : ink) {
        for (auto &grey : row) grey = static_cast<unsigned char>(255 - grey);
    }
    PageFormat inkFormat = greyPageOf(200, 40);
    inkFormat.oneIsBlack = true;
    const GreyPrint fromLight = printRows(greyPageOf(200, 40), light);
    const GreyPrint fromInk = printRows(inkFormat, ink);
    ASSERT_TRUE(fromInk.ok) << fromInk.error;
    EXPECT_EQ(fromInk.bytes, fromLight.bytes);
    EXPECT_GT(fromInk.bytes.size(), 200u * 40 / 8 / 2);
}

// The picture options belong to grey pages: a 1-bit page sends the same bytes whatever
// they say.
TEST(RasterJobGrey, OneBitPagesIgnoreDitheringAndBrightness) {
    std::vector<vp::Bytes> sent;
    for (const auto &[dithering, gain] : std::vector<std::pair<Dithering, unsigned>>{
             {Dithering::ErrorDiffusion, kDefaultDotGain}, {Dithering::Ordered, 0}, {Dithering::Atkinson, kMaxDotGain}}) {
        PageFormat format = pageOf(64, 3);
        format.options.dithering = dithering;
        format.options.dotGain = gain;
        vp::Bytes bytes;
        RasterJob job([&](const unsigned char *data, std::size_t count) {
            bytes.insert(bytes.end(), data, data + count);
            return true;
        });
        const std::vector<unsigned char> row{0xF0, 0x0F, 0xAA, 0x55, 0x81, 0x18, 0xFF, 0x00};
        ASSERT_TRUE(job.beginPage(format) && job.addRow(row.data()) && job.addRow(row.data()) &&
                    job.addRow(row.data()) && job.endPage() && job.finish())
            << job.error();
        sent.push_back(bytes);
    }
    EXPECT_EQ(sent[1], sent[0]);
    EXPECT_EQ(sent[2], sent[0]);
}

// Printing leaves the printer's stored settings, its density among them, as the
// configurator set them: a job sends no configuration command.
TEST(RasterJobGrey, AJobNeverChangesThePrintersStoredSettings) {
    PageOptions options;
    options.dotGain = kMaxDotGain;
    const GreyPrint printed = printRows(greyPageOf(576, 64, options), testGreys(576, 64));
    ASSERT_TRUE(printed.ok) << printed.error;
    ASSERT_EQ(printed.receipts.size(), 1u);
    EXPECT_EQ(printed.settings, vp::PrinterSettings{});
    for (const std::string &line : printed.receipts[0].transcript) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr("config"))) << "a job sent a configuration command";
    }
}

// The numbers a page description carries: known ones as they are, others the defaults.
TEST(RasterJobGrey, PictureOptionsFromNumbers) {
    const struct {
        std::uint32_t dithering, gain;
        Dithering expectedDithering;
        unsigned expectedGain;
    } cases[] = {{0, 30, Dithering::ErrorDiffusion, 30}, {1, 0, Dithering::Threshold, 0},
                 {2, 40, Dithering::Ordered, 40},        {3, 10, Dithering::Atkinson, 10},
                 {4, 41, Dithering::ErrorDiffusion, kDefaultDotGain},
                 {0xFFFFFFFF, 0xFFFFFFFF, Dithering::ErrorDiffusion, kDefaultDotGain}};
    for (const auto &c : cases) {
        const PageOptions options = optionsFromNumbers(2, 1, 1, 1, c.dithering, c.gain);
        EXPECT_EQ(options.dithering, c.expectedDithering) << c.dithering;
        EXPECT_EQ(options.dotGain, c.expectedGain) << c.gain;
        EXPECT_EQ(options.cut, CutMode::EndOfPage);
        EXPECT_EQ(options.length, PageLength::Full);
    }
    const PageOptions old = optionsFromNumbers(1, 0, 0, 0);
    EXPECT_EQ(old.dithering, Dithering::ErrorDiffusion);
    EXPECT_EQ(old.dotGain, kDefaultDotGain);
}

TEST(RasterJobGrey, AGreyRowMustHoldAByteADot) {
    PageFormat format = greyPageOf(16, 1);
    format.bytesPerLine = 2;
    RasterJob job([](const unsigned char *, std::size_t) { return true; });
    EXPECT_FALSE(job.beginPage(format));
    EXPECT_THAT(job.error(), HasSubstr("a row of 16 dots cannot take 2 bytes"));
}

}  // namespace
}  // namespace rasterjob

namespace rasterjob {
namespace {

// The bytes of one job of a page with a diagonal of `slope`, and two rows of solid black.
std::vector<unsigned char> jobBytes(unsigned slope) {
    std::vector<unsigned char> bytes;
    RasterJob job([&](const unsigned char *data, std::size_t count) {
        bytes.insert(bytes.end(), data, data + count);
        return true;
    });
    const PageFormat format = pageOf(576, 600);
    std::vector<unsigned char> row(format.bytesPerLine);
    bool ok = job.beginPage(format);
    for (unsigned y = 0; y < format.height && ok; ++y) {
        std::fill(row.begin(), row.end(), y == 300 || y == 301 ? 0xFF : 0x00);
        const unsigned x = (y * slope) % format.width;
        row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        ok = job.addRow(row.data());
    }
    EXPECT_TRUE(ok && job.endPage() && job.finish()) << job.error();
    return bytes;
}

// The SDK's picture globals belong to its callers: a job neither reads nor writes them,
// nor calls the functions that do (which log every call).
TEST(RasterJobThreads, AJobLeavesTheSdksPictureGlobalsAlone) {
    unsigned char callers[16] = {};
    m_lpBuffer = callers;
    m_iWidth = 7;
    m_iHeight = 9;
    ostrel::test::clearLog();
    EXPECT_FALSE(jobBytes(3).empty());
    EXPECT_EQ(m_lpBuffer, callers);
    EXPECT_EQ(m_iWidth, 7);
    EXPECT_EQ(m_iHeight, 9);
    EXPECT_THAT(ostrel::test::readLogFile(), ::testing::Not(HasSubstr("MakeCmdBuffer")));
    m_lpBuffer = nullptr;
}

// Jobs on eight threads at once each send exactly the bytes the same job sends alone.
TEST(RasterJobThreads, JobsOnManyThreadsPrintAsTheyWouldAlone) {
    constexpr unsigned kThreads = 8;
    std::vector<std::vector<unsigned char>> alone;
    for (unsigned t = 0; t < kThreads; ++t) alone.push_back(jobBytes(t + 1));
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) mismatches[t] += jobBytes(t + 1) == alone[t] ? 0 : 1;
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (unsigned t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace rasterjob
