// The MTX-R410's CUPS filter on small raster pages written with libcups's raster writer:
// the bytes it sends, row for row; the blank rows it leaves out; the cut and drawer options;
// the streams it refuses. Then the filter program as CUPS runs it, and the PPD.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cups/ppd.h>

#include "cups_raster_job.h"
#include "document_page.h"
#include "graphics/dither.h"

// libcups reads PPD files only through its PPD interface, which it marks deprecated; the
// PPD is what CUPS installs for this driver, so the tests read it that way.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace mtxfilter {
namespace {

using Bytes = std::vector<unsigned char>;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A page as the test describes it: rows of dots, '#' black and '.' white.
struct Page {
    // A row shorter than the raster's width is filled up with white by rasterRows; a longer one
    // would spill into the next row's bytes or past the end of the buffer.
    std::vector<std::string> rows;
    // Sets both the header's colour space and which bit value rasterRows writes for black.
    cups_cspace_t colourSpace = CUPS_CSPACE_K;
    // 0 feeds the paper to the tear bar, 1 cuts at the end of each copy, 2 cuts after every page;
    // CutDrawerAndCopiesPlaceTheirCommands pins these down.
    unsigned cut = 1;
    // 0 leaves the drawer shut, 1 pulses it before the first page, 2 after the last command of the
    // job.
    unsigned drawer = 0;
    unsigned pin = 0;
    // 0 drops the white at a page's top and bottom, 1 feeds it so the paper keeps the full page
    // length.
    unsigned length = 0;
};

// A header the filter accepts, 1 bit per dot at 203 dpi. The refusal tests start from it and spoil
// one property at a time, so a change here that makes it unacceptable would let them pass for the
// wrong reason.
cups_page_header2_t headerFor(unsigned width, unsigned height) {
    cups_page_header2_t header;
    // Every field not set below is 0, which the filter's own option fields read as their first
    // choice: no drawer pulse and no full page length.
    std::memset(&header, 0, sizeof header);
    header.HWResolution[0] = header.HWResolution[1] = 203;
    header.cupsWidth = width;
    header.cupsHeight = height;
    header.cupsBitsPerColor = 1;
    header.cupsBitsPerPixel = 1;
    // Rounded up to whole bytes: 12 dots take (12 + 7) / 8 = 2 bytes, the last four bits being
    // filler.
    header.cupsBytesPerLine = (width + 7) / 8;
    header.cupsColorSpace = CUPS_CSPACE_K;
    header.cupsColorOrder = CUPS_ORDER_CHUNKED;
    header.cupsNumColors = 1;
    // Streams built straight from this header therefore end in kCut, as do those built from a
    // default Page.
    header.cupsInteger[kCutField] = 1;
    return header;
}

// Rows of dots as raster bytes: in K a black dot is a 1 bit, in W a 0 bit.
Bytes rasterRows(const Page &page, unsigned width) {
    const unsigned rowBytes = (width + 7) / 8;
    // The buffer starts out white, filler bits included, so only black dots need writing. In W
    // that means the unused bits at the end of a row are 1.
    Bytes bytes(page.rows.size() * rowBytes, page.colourSpace == CUPS_CSPACE_K ? 0x00 : 0xFF);
    for (std::size_t y = 0; y < page.rows.size(); ++y) {
        for (std::size_t x = 0; x < page.rows[y].size(); ++x) {
            if (page.rows[y][x] != '#') continue;
            unsigned char &byte = bytes[y * rowBytes + x / 8];
            // The leftmost dot is the highest bit: dot 10 lies in byte 1 under the mask 0x80 >> 2
            // = 0x20.
            const auto bit = static_cast<unsigned char>(0x80 >> (x % 8));
            byte = page.colourSpace == CUPS_CSPACE_K ? byte | bit : byte & ~bit;
        }
    }
    return bytes;
}

// The write callback for cupsRasterOpenIO, with the Bytes to grow as its context. It returns the
// full count because libcups takes a smaller one as a failed write.
ssize_t appendTo(void *context, unsigned char *bytes, std::size_t count) {
    auto *out = static_cast<Bytes *>(context);
    out->insert(out->end(), bytes, bytes + count);
    return static_cast<ssize_t>(count);
}

// A raster stream of pages with the given headers and rows, written by libcups.
Bytes rasterStream(const std::vector<std::pair<cups_page_header2_t, Bytes>> &pages,
                   cups_mode_t mode = CUPS_RASTER_WRITE) {
    Bytes stream;
    // The raster handle keeps the address of `stream`, so `stream` has to stay in place until the
    // handle is closed.
    cups_raster_t *raster = cupsRasterOpenIO(&appendTo, &stream, mode);
    // Each pair is copied, not bound by const reference, because the libcups write calls take
    // pointers to non-const data.
    for (auto [header, rows] : pages) {
        EXPECT_NE(cupsRasterWriteHeader2(raster, &header), 0u);
        // A page without bytes gets its header alone; the case of a header that libcups refuses to
        // read back depends on this.
        if (!rows.empty()) {
            EXPECT_EQ(cupsRasterWritePixels(raster, rows.data(), static_cast<unsigned>(rows.size())), rows.size());
        }
    }
    cupsRasterClose(raster);
    return stream;
}

// Builds the headers from the pages' own fields and hands over to the overload above. The width is
// passed separately and holds for all pages; each height is the number of rows.
Bytes rasterStream(const std::vector<Page> &pages, unsigned width, cups_mode_t mode = CUPS_RASTER_WRITE) {
    std::vector<std::pair<cups_page_header2_t, Bytes>> written;
    for (const Page &page : pages) {
        cups_page_header2_t header = headerFor(width, static_cast<unsigned>(page.rows.size()));
        header.cupsColorSpace = page.colourSpace;
        header.cupsInteger[kCutField] = page.cut;
        header.cupsInteger[kDrawerField] = page.drawer;
        header.cupsInteger[kPinField] = page.pin;
        header.cupsInteger[kLengthField] = page.length;
        written.emplace_back(header, rasterRows(page, width));
    }
    return rasterStream(written, mode);
}

struct Converted {
    JobResult result;
    Bytes output;
    // The page numbers in the order convertJob reported them; with copies they start again at 1
    // for each copy.
    std::vector<int> pagesSent;
};

// `largestRead` bounds what one read of the source gives, as a pipe does; `reads`, when
// given, counts the reads.
Converted convert(const Bytes &stream, int copies = 1, std::size_t largestRead = SIZE_MAX, int *reads = nullptr) {
    std::size_t at = 0;
    Converted converted;
    const ByteSource source = [&](unsigned char *bytes, std::size_t count) -> ssize_t {
        if (reads != nullptr) ++*reads;
        // Gives the least of what is asked for, what one read may give and what is left. Once the
        // stream is used up this is 0, which the reader takes as its end.
        const std::size_t n = std::min({count, largestRead, stream.size() - at});
        // An empty stream may have a null data pointer, and memcpy must not be given one even for
        // zero bytes.
        if (n > 0) std::memcpy(bytes, stream.data() + at, n);
        at += n;
        return static_cast<ssize_t>(n);
    };
    const ByteSink sink = [&](const unsigned char *bytes, std::size_t count) {
        converted.output.insert(converted.output.end(), bytes, bytes + count);
        // True tells convertJob that the bytes were taken; AFailedWriteEndsTheJob uses a sink that
        // returns false.
        return true;
    };
    // The callbacks fill `output` and `pagesSent` while convertJob runs, and `result` is set once
    // it returns. After a refusal `output` can therefore hold what was sent before the fault was
    // met.
    converted.result = convertJob(source, sink, copies, [&](int page) { converted.pagesSent.push_back(page); });
    return converted;
}

// A page row as the head prints it (576 dots, 1 = black): the page's middle under the
// head's middle.
Bytes onHead(const std::string &dots) {
    const std::size_t width = dots.size();
    const std::size_t used = std::min<std::size_t>(width, 576);
    // At most one of the two offsets is above 0. A page of 640 dots loses 32 on the left and
    // starts at head dot 0; a page of 464 loses none and starts at head dot 56; a page of 8 starts
    // at head dot 284.
    const std::size_t cropLeft = (width - used) / 2;
    const std::size_t headLeft = (576 - used) / 2;
    Bytes row(72, 0x00);
    for (std::size_t x = 0; x < used; ++x) {
        if (dots[cropLeft + x] != '#') continue;
        // Head dot 284, the first dot of an 8-dot page, falls in byte 35 under the mask 0x80 >> 4
        // = 0x08.
        row[(headLeft + x) / 8] |= static_cast<unsigned char>(0x80 >> ((headLeft + x) % 8));
    }
    return row;
}

// The printer's raster frame for head rows, built by hand: the rows as wide as the
// rightmost black dot of the frame needs.
Bytes frame(const std::vector<Bytes> &rows) {
    // Starting at 1 keeps at least one byte per row, even for rows with no black dot.
    std::size_t used = 1;
    for (const Bytes &row : rows) {
        // The search runs from the right and stops at the width already needed, so a row can only
        // widen the frame. A single dot at head dot 284, in byte 35, gives a width of 36 bytes.
        for (std::size_t i = row.size(); i > used; --i) {
            if (row[i - 1] != 0) {
                used = i;
                break;
            }
        }
    }
    Bytes bytes{0x1D, 0x44, 0x01};
    for (const Bytes &row : rows) {
        // Each row repeats the same width byte, the frame's and not its own. A head row has 72
        // bytes, so the width fits in the one byte.
        bytes.insert(bytes.end(), {0x15, 0x01, 0x16, static_cast<unsigned char>(used)});
        bytes.insert(bytes.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(used));
    }
    bytes.insert(bytes.end(), {0x1D, 0x44, 0x00});
    return bytes;
}

// For rows as the page has them, which are centred first. Tests that check the centring itself
// call frame with head rows written by hand, so that onHead does not vouch for its own arithmetic.
Bytes frameOf(const std::vector<std::string> &pageRows) {
    std::vector<Bytes> rows;
    for (const std::string &dots : pageRows) rows.push_back(onHead(dots));
    return frame(rows);
}

// Lets an expected output be written as the list of commands in the order the printer gets them.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The count is a single byte, so one command feeds at most 255 dots and a longer gap takes
// several.
Bytes feed(unsigned char dots) { return {0x1B, 0x4A, dots}; }

// Expected once at the start of a job, whatever the number of pages or copies.
const Bytes kInitialise{0x1B, 0x40};
const Bytes kCut{0x1D, 0x56, 0x42, 0x00};
// Takes the place of the cut where none is asked for: 120 dots at 203 dpi are about 15 mm of
// paper.
const Bytes kTearBarFeed = feed(120);

TEST(RasterFilter, SmallPageBecomesOneRasterFrameInBothModesAndPolarities) {
    // The 16 dots are centred at head dots 280 to 295, which are bytes 35 and 36, so the frame's
    // rows are 37 bytes wide.
    const std::vector<std::string> rows{
        "#.#.#.#..#.#.#.#",
        "################",
        "#..............#",
    };
    // Computed once outside the loops: the colour space and the stream's compression must leave no
    // trace in the printer's bytes.
    const Bytes expected = join({kInitialise, frameOf(rows), kCut});
    for (cups_cspace_t space : {CUPS_CSPACE_K, CUPS_CSPACE_W}) {
        for (cups_mode_t mode : {CUPS_RASTER_WRITE, CUPS_RASTER_WRITE_COMPRESSED}) {
            Page page{rows};
            page.colourSpace = space;
            const Converted converted = convert(rasterStream({page}, 16, mode));
            ASSERT_TRUE(converted.result.ok) << converted.result.error;
            EXPECT_EQ(converted.result.pages, 1);
            EXPECT_EQ(converted.output, expected) << "colour space " << space << ", mode " << mode;
        }
    }
}

// White at the top of a page is left out, white within it is fed (ESC J), white at the
// bottom is left out; with the full page length chosen, all of it is fed.
TEST(RasterFilter, BlankPaperIsFedNotPrinted) {
    // One white row above the first black one, two between the black ones and three below, so each
    // feed in the expected output can be told from the others by its count.
    const std::vector<std::string> rows{
        "........",
        "#.......",
        "........",
        "........",
        ".......#",
        "........",
        "........",
        "........",
    };
    Page page{rows};
    const Converted printed = convert(rasterStream({page}, 8));
    ASSERT_TRUE(printed.result.ok) << printed.result.error;
    // The gap also ends the frame: the two black rows go out as two frames with the feed between
    // them, not as one frame with white rows inside.
    EXPECT_EQ(printed.output, join({kInitialise, frameOf({rows[1]}), feed(2), frameOf({rows[4]}), kCut}));

    page.length = 1;
    const Converted full = convert(rasterStream({page}, 8));
    ASSERT_TRUE(full.result.ok) << full.result.error;
    // The fed and printed rows add up to the page's height: 1 + 1 + 2 + 1 + 3 = 8.
    EXPECT_EQ(full.output,
              join({kInitialise, feed(1), frameOf({rows[1]}), feed(2), frameOf({rows[4]}), feed(3), kCut}));
}

TEST(RasterFilter, ALongRunOfBlankRowsIsFedInStepsOf255Dots) {
    // 602 rows with only the first and last black leave 600 white ones: 255 + 255 + 90.
    std::vector<std::string> rows(602, "........");
    rows.front() = rows.back() = "#.......";
    const Converted converted = convert(rasterStream({Page{rows}}, 8));
    ASSERT_TRUE(converted.result.ok) << converted.result.error;
    EXPECT_EQ(converted.output, join({kInitialise, frameOf({rows.front()}), feed(255), feed(255), feed(90),
                                      frameOf({rows.back()}), kCut}));
}

TEST(RasterFilter, AnAllWhitePageSendsNoPicture) {
    const Converted converted = convert(rasterStream({Page{{"........", "........"}}}, 8));
    ASSERT_TRUE(converted.result.ok) << converted.result.error;
    // The page is still a page of the job, so the paper is cut though no row is printed or fed.
    EXPECT_EQ(converted.output, join({kInitialise, kCut}));
}

// 640 dots (80 mm): dots 32 to 607 lie under the head. 464 dots (58 mm, 384 printable):
// the roll sits in the middle of the paper path, its dot 0 under head dot 56.
TEST(RasterFilter, PagesArePlacedWithTheirMiddleUnderTheHeadsMiddle) {
    std::string roll(640, '.');
    // Dots 31 and 608 are the nearest ones outside the head and must vanish; dots 32 and 607 are
    // the outermost that print, at head dots 0 and 575. A shift by a single dot either way changes
    // the bytes.
    roll[31] = roll[32] = roll[607] = roll[608] = '#';
    Bytes rollRow(72, 0x00);
    rollRow.front() = 0x80;
    rollRow.back() = 0x01;
    std::string narrow(464, '.');
    // The 384 printable dots leave (464 - 384) / 2 = 40 on each side, so they run from 40 to 423.
    // Adding the 56 dots by which the roll is moved gives head dots 96 and 479.
    narrow[40] = narrow[423] = '#';  // the first and last printable dots of a 58 mm roll
    Bytes narrowRow(72, 0x00);
    narrowRow[96 / 8] = 0x80;   // head dot 96
    narrowRow[479 / 8] = 0x01;  // head dot 479
    const struct {
        std::string dots;
        Bytes head;
    } cases[] = {{roll, rollRow}, {narrow, narrowRow}};
    for (const auto &c : cases) {
        const Converted converted = convert(rasterStream({Page{{c.dots}}}, static_cast<unsigned>(c.dots.size())));
        ASSERT_TRUE(converted.result.ok) << converted.result.error;
        // The head rows come from the bytes written out above, so this checks the filter's placing
        // without relying on onHead.
        EXPECT_EQ(converted.output, join({kInitialise, frame({c.head}), kCut})) << c.dots.size() << " dots";
    }
}

TEST(RasterFilter, DotsPastANarrowPagesEdgeStayWhite) {
    // 12 dots in W: the filler bits of the last byte are 0 on the wire, not 1 (black).
    Page page{{"#..........#"}};
    page.colourSpace = CUPS_CSPACE_W;
    const Converted converted = convert(rasterStream({page}, 12));
    ASSERT_TRUE(converted.result.ok) << converted.result.error;
    // The 12 dots lie at head dots 282 to 293. Four filler dots printed black would reach head dot
    // 297, which changes byte 36 and widens the frame from 37 to 38 bytes.
    EXPECT_EQ(converted.output, join({kInitialise, frameOf({"#..........#"}), kCut}));
}

TEST(RasterFilter, LongPagesGoOutInFramesOf256Rows) {
    // Each row has a black dot, so no feed splits the page and the break after 256 rows comes from
    // the frame's limit alone; 300 - 256 leaves 44.
    Page page{std::vector<std::string>(300, "#.......")};
    const Converted converted = convert(rasterStream({page}, 8));
    ASSERT_TRUE(converted.result.ok) << converted.result.error;
    EXPECT_EQ(converted.output, join({kInitialise, frameOf(std::vector<std::string>(256, "#.......")),
                                      frameOf(std::vector<std::string>(44, "#.......")), kCut}));
}

// The stream is read in blocks, not a row or a byte at a time, and the bytes for the
// printer do not depend on how the reads split it.
TEST(RasterFilter, ReadsTheStreamInBlocksWhateverTheRowsAndTheSameBytesComeOut) {
    std::vector<std::string> rows;
    // 1500 rows of 72 bytes are 108,000 bytes a page, so the uncompressed stream of two pages is
    // longer than three blocks of 65536.
    for (int y = 0; y < 1500; ++y) {
        std::string row(576, '.');
        // In any 11 neighbouring columns the remainder takes each value from 0 to 10 once, so 4 of
        // them are black. No row is blank and no feed shortens the output.
        for (int x = 0; x < 576; ++x) row[static_cast<std::size_t>(x)] = (x * 7 + y * 3) % 11 < 4 ? '#' : '.';
        rows.push_back(row);
    }
    for (cups_mode_t mode : {CUPS_RASTER_WRITE, CUPS_RASTER_WRITE_COMPRESSED}) {
        SCOPED_TRACE(mode);
        const Bytes stream = rasterStream({Page{rows}, Page{rows}}, 576, mode);
        int reads = 0;
        const Converted whole = convert(stream, 1, SIZE_MAX, &reads);
        ASSERT_TRUE(whole.result.ok) << whole.result.error;
        EXPECT_EQ(whole.result.pages, 2);
        // One read per block and the one that finds the end.
        EXPECT_LE(reads, static_cast<int>(stream.size() / 65536) + 2) << stream.size() << " bytes";
        // Single bytes split every header field and row. 4093 is no multiple of the 72-byte row,
        // so the splits fall at changing places within the rows.
        for (const std::size_t largestRead : {std::size_t{1}, std::size_t{4093}}) {
            const Converted split = convert(stream, 1, largestRead);
            ASSERT_TRUE(split.result.ok) << split.result.error;
            EXPECT_TRUE(split.output == whole.output) << "reads of at most " << largestRead << " bytes";
        }
    }
}

TEST(RasterFilter, CutDrawerAndCopiesPlaceTheirCommands) {
    // The two pulses differ only in the third byte, which selects the pin.
    const Bytes pulsePin2{0x1B, 0x70, 0x00, 25, 250};
    const Bytes pulsePin5{0x1B, 0x70, 0x01, 25, 250};
    // One frame per page: the filter does not join rows of neighbouring pages into one frame, so
    // two pages give `dot` twice even with no cut between them.
    const Bytes dot = frameOf({"#......."});
    struct Case {
        const char *name;
        unsigned cut, drawer, pin;
        int copies;
        Bytes expected;  // for two one-row pages
    };
    // The cut or the tear bar feed belongs to each copy, the drawer pulse to the whole job: it
    // comes once, straight after the initialisation or after the last copy's cut. A value outside
    // the known ones counts as no cut and no drawer.
    const std::vector<Case> cases{
        {"no cut: fed to the tear bar", 0, 0, 0, 1, join({kInitialise, dot, dot, kTearBarFeed})},
        {"cut at the end of the job", 1, 0, 0, 1, join({kInitialise, dot, dot, kCut})},
        {"cut after every page", 2, 0, 0, 1, join({kInitialise, dot, kCut, dot, kCut})},
        {"drawer before printing", 1, 1, 0, 1, join({kInitialise, pulsePin2, dot, dot, kCut})},
        {"drawer after printing, pin 5", 1, 2, 1, 1, join({kInitialise, dot, dot, kCut, pulsePin5})},
        {"unknown values do nothing but feed", 9, 9, 0, 1, join({kInitialise, dot, dot, kTearBarFeed})},
        {"two copies, each cut", 1, 0, 0, 2, join({kInitialise, dot, dot, kCut, dot, dot, kCut})},
        {"two copies, no cut: each fed", 0, 0, 0, 2,
         join({kInitialise, dot, dot, kTearBarFeed, dot, dot, kTearBarFeed})},
        {"two copies, cut after every page", 2, 0, 0, 2,
         join({kInitialise, dot, kCut, dot, kCut, dot, kCut, dot, kCut})},
        {"two copies, drawer once before", 1, 1, 0, 2, join({kInitialise, pulsePin2, dot, dot, kCut, dot, dot, kCut})},
        {"two copies, drawer once after", 1, 2, 0, 2, join({kInitialise, dot, dot, kCut, dot, dot, kCut, pulsePin2})},
    };
    for (const Case &c : cases) {
        Page page{{"#......."}};
        page.cut = c.cut;
        page.drawer = c.drawer;
        page.pin = c.pin;
        const Converted converted = convert(rasterStream({page, page}, 8), c.copies);
        ASSERT_TRUE(converted.result.ok) << c.name << ": " << converted.result.error;
        // The result counts pages as sent, so two pages in two copies are 4.
        EXPECT_EQ(converted.result.pages, 2 * c.copies) << c.name;
        // The callback gets the page's number within the document; the second copy reports 1 and 2
        // again, not 3 and 4.
        const std::vector<int> pagesSent = c.copies == 1 ? std::vector<int>{1, 2} : std::vector<int>{1, 2, 1, 2};
        EXPECT_EQ(converted.pagesSent, pagesSent) << c.name;
        EXPECT_EQ(converted.output, c.expected) << c.name;
    }
}

// Grey pages as CUPS renders them for the PPD (8-bit sGray), dithered with the method and
// brightness their header carries: the frames hold exactly the SDK ditherer's dots for the
// same rows, in either mode, and in ink (K, 255 black) as in light.
TEST(RasterFilter, GreyPagesAreDitheredWithTheMethodAndBrightnessOfTheirHeader) {
    constexpr unsigned kWidth = 24;
    constexpr unsigned kHeight = 6;
    Bytes light(kWidth * kHeight);
    for (unsigned y = 0; y < kHeight; ++y) {
        // The values climb by 11 along a row and by 29 from row to row and wrap at 256, so each
        // row mixes dark and light dots.
        for (unsigned x = 0; x < kWidth; ++x) light[y * kWidth + x] = static_cast<unsigned char>((x * 11 + y * 29) % 256);
    }
    light[0] = 0;  // a black dot: the first row prints
    const struct {
        // The numbers as the header carries them, next to the SDK method that each must select; 0
        // is Floyd-Steinberg, 1 the plain threshold.
        unsigned dithering, gain;
        ostrel::dither::Method method;
    } cases[] = {{0, 30, ostrel::dither::Method::FloydSteinberg},
                 {2, 0, ostrel::dither::Method::Ordered},
                 {3, 40, ostrel::dither::Method::Atkinson},
                 {1, 10, ostrel::dither::Method::Threshold}};
    for (const auto &c : cases) {
        // One ditherer takes all rows of a case from the top down, since error diffusion carries
        // what a row leaves over into the rows below. A new one per row would give other dots.
        ostrel::dither::RowDitherer ditherer(kWidth, c.method, static_cast<int>(c.gain));
        std::vector<std::string> rows;
        for (unsigned y = 0; y < kHeight; ++y) {
            unsigned char dots[3];
            ditherer.ditherGreyRow(light.data() + y * kWidth, dots);
            std::string row;
            // Turns the packed bits back into the '#' and '.' rows that frameOf takes, the highest
            // bit being the leftmost dot.
            for (unsigned x = 0; x < kWidth; ++x) row += (dots[x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
            // The filter sends a blank row as a feed, while `expected` is a single frame of all
            // six rows; this check stops the test if the ditherer's output no longer fits that.
            ASSERT_NE(row.find('#'), std::string::npos) << "row " << y << " would be a feed";
            rows.push_back(row);
        }
        const Bytes expected = join({kInitialise, frameOf(rows), kCut});
        for (cups_cspace_t space : {CUPS_CSPACE_SW, CUPS_CSPACE_K}) {
            for (cups_mode_t mode : {CUPS_RASTER_WRITE, CUPS_RASTER_WRITE_COMPRESSED}) {
                cups_page_header2_t header = headerFor(kWidth, kHeight);
                header.cupsBitsPerColor = header.cupsBitsPerPixel = 8;
                // One byte per dot now: 24 bytes a row in place of the 3 that headerFor worked out
                // for single bits.
                header.cupsBytesPerLine = kWidth;
                header.cupsColorSpace = space;
                header.cupsInteger[kDitheringField] = c.dithering;
                header.cupsInteger[kDotGainField] = c.gain;
                Bytes grey = light;
                // In K the value is ink, so the same picture needs the complement: light 29
                // becomes ink 226. The filter has to turn it back before dithering to arrive at
                // the same dots.
                if (space == CUPS_CSPACE_K) {
                    for (unsigned char &value : grey) value = static_cast<unsigned char>(255 - value);
                }
                // Page holds rows of black and white dots only, so the grey bytes go through the
                // overload that takes headers and bytes.
                const Converted converted = convert(rasterStream({{header, grey}}, mode));
                ASSERT_TRUE(converted.result.ok) << converted.result.error;
                EXPECT_EQ(converted.output, expected)
                    << "dithering " << c.dithering << ", gain " << c.gain << ", space " << space << ", mode " << mode;
            }
        }
    }
}

struct BadStream {
    const char *name;
    Bytes stream;
    // A part of the expected message, not all of it, so the filter may put a page number or other
    // words around it.
    const char *reason;
};

// Shared by the test of convertJob and the test of the filter program, so a case added here is
// checked in both.
std::vector<BadStream> badStreams() {
    auto withHeader = [](auto change, unsigned rows = 1) {
        cups_page_header2_t header = headerFor(8, rows);
        change(header);
        // The rows are sized after the change, from the changed bytes per line. The stream then
        // holds as much data as its header announces, and a refusal comes from the header and not
        // from missing rows.
        return rasterStream({{header, Bytes(rows * header.cupsBytesPerLine, 0xFF)}});
    };
    const Bytes onePage = rasterStream({Page{{"#......."}}}, 8);
    Bytes truncated = rasterStream({Page{std::vector<std::string>(4, "#.......")}}, 8);
    // Each of the four rows is one byte at the end of the stream, so dropping 2 bytes leaves
    // exactly 2 whole rows.
    truncated.resize(truncated.size() - 2);
    Bytes trailingGarbage = onePage;
    // After the last row the reader looks for another page header, and 100 bytes are too few for
    // one. The job must fail there and not end quietly after the good page.
    trailingGarbage.insert(trailingGarbage.end(), 100, 0x5A);
    std::vector<BadStream> bad{
        {"not raster", Bytes{'%', '!', 'P', 'S', '-', 'A', 'd', 'o', 'b', 'e', '\n'}, "not a CUPS raster stream"},
        {"nothing at all", Bytes{}, "not a CUPS raster stream"},
        {"no page", rasterStream(std::vector<std::pair<cups_page_header2_t, Bytes>>{}), "no page"},
        {"4 bits per dot", withHeader([](auto &h) {
             // 8 dots of 4 bits are 4 bytes, so the row length fits and only the depth is at
             // fault.
             h.cupsBitsPerColor = h.cupsBitsPerPixel = 4;
             h.cupsBytesPerLine = 4;
         }),
         "1 bit per dot or 8-bit grey"},
        {"grey rows of a bit a dot", withHeader([](auto &h) {
             // The row length stays at the 1 byte that headerFor set, while 8 grey dots need 8.
             h.cupsBitsPerColor = h.cupsBitsPerPixel = 8;
             h.cupsColorSpace = CUPS_CSPACE_SW;
         }),
         "a row of 8 dots cannot take 1 bytes"},
        {"RGB", withHeader([](auto &h) { h.cupsColorSpace = CUPS_CSPACE_RGB; }), "colour space 1"},
        // A number that no colour space has: read as the number it is.
        {"colour space 196608", withHeader([](auto &h) {
             const std::uint32_t odd = 196608;
             // Copied as bytes because converting a number outside the enum's range to
             // cups_cspace_t is undefined in C++.
             std::memcpy(&h.cupsColorSpace, &odd, sizeof odd);
         }),
         "colour space 196608"},
        {"300 dpi", withHeader([](auto &h) { h.HWResolution[0] = h.HWResolution[1] = 300; }), "300x300 dpi"},
        {"no width", withHeader([](auto &h) { h.cupsWidth = 0; }), "empty"},
        {"far too wide", withHeader([](auto &h) {
             // 9000 / 8 = 1125, so the row length agrees with the width and the width alone is
             // refused.
             h.cupsWidth = 9000;
             h.cupsBytesPerLine = 1125;
         }),
         "9000 dots wide"},
        {"a header libcups refuses", withHeader([](auto &h) {
             // With the row count of 0 given below, the height is 0 and no pixel data is written:
             // the stream is just this header.
             h.cupsWidth = 100000;
             h.cupsBytesPerLine = 12500;
         },
                                                0),
         "page header cannot be read"},
        {"row length", withHeader([](auto &h) { h.cupsBytesPerLine = 2; }), "cannot take 2 bytes"},
        {"rows missing", truncated, "ends after 2 of its 4 rows"},
        {"garbage after a page", trailingGarbage, "page header cannot be read"},
    };
    // Two pages cut inside the second one's header, in either mode: page 2 is lost, and
    // the job with it.
    for (cups_mode_t mode : {CUPS_RASTER_WRITE, CUPS_RASTER_WRITE_COMPRESSED}) {
        const Bytes first = rasterStream({Page{{"#......."}}}, 8, mode);
        Bytes both = rasterStream({Page{{"#......."}}, Page{{".#......"}}}, 8, mode);
        // The one-page stream has the same bytes as the start of the two-page one, so its size is
        // where page 2's header begins; 100 more bytes end inside that header.
        both.resize(first.size() + 100);
        // The page number is part of the expected text: the message must name the page that was
        // lost.
        bad.push_back({mode == CUPS_RASTER_WRITE ? "cut in page 2's header" : "cut in page 2's header, compressed",
                       both, "Page 2: the page header cannot be read"});
    }
    return bad;
}

TEST(RasterFilter, RefusesWhatItCannotPrintWithTheReason) {
    for (const BadStream &bad : badStreams()) {
        const Converted converted = convert(bad.stream);
        EXPECT_FALSE(converted.result.ok) << bad.name;
        EXPECT_THAT(converted.result.error, HasSubstr(bad.reason)) << bad.name;
    }
}

TEST(RasterFilter, AFailedWriteEndsTheJob) {
    const Bytes stream = rasterStream({Page{{"#......."}}}, 8);
    std::size_t at = 0;
    // Hands out the stream as the source in convert does; convert itself cannot serve here because
    // its sink takes everything.
    const ByteSource source = [&](unsigned char *bytes, std::size_t count) -> ssize_t {
        const std::size_t n = std::min(count, stream.size() - at);
        if (n > 0) std::memcpy(bytes, stream.data() + at, n);
        at += n;
        return static_cast<ssize_t>(n);
    };
    const JobResult result = convertJob(source, [](const unsigned char *, std::size_t) { return false; });
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.error, HasSubstr("cannot be written"));
}

// The filter program, run as CUPS runs it.
struct FilterRun {
    // The wait status as std::system returns it, not the exit code: WIFEXITED and WEXITSTATUS take
    // it apart. Only 0 can be compared directly, meaning a normal exit with code 0.
    int status = -1;
    Bytes out;
    std::string err;
};

Bytes readAll(const std::string &path) {
    // A file that is missing or cannot be opened gives empty Bytes and no error.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

FilterRun runFilter(const Bytes &stream, bool asFileArgument, int copies = 1) {
    // All runs share this folder and overwrite its files, so results are read back before the next
    // run starts.
    const std::string folder = testing::TempDir() + "/filter-run";
    std::filesystem::create_directories(folder);
    const std::string input = folder + "/job.ras";
    // The stream object lives only for this statement, so the file is written out and closed
    // before the filter opens it.
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char *>(stream.data()),
                                                  static_cast<std::streamsize>(stream.size()));
    const std::string output = " > '" + folder + "/out'";
    // The arguments CUPS gives a filter: job number, user, title, copies, options and, if the job
    // is a file, its path. Without a path the filter reads standard input.
    const std::string command = "'" + std::string(MTX_FILTER) + "' 7 alice title " + std::to_string(copies) +
                                " 'MtxCut=EndOfJob'" + (asFileArgument ? " '" + input + "'" : " < '" + input + "'") +
                                output + " 2> '" + folder + "/err'";
    // Clears the last run's output, so it cannot be taken for this run's.
    std::filesystem::remove(folder + "/out");
    FilterRun run;
    run.status = std::system(command.c_str());
    run.out = readAll(folder + "/out");
    const Bytes err = readAll(folder + "/err");
    run.err.assign(err.begin(), err.end());
    return run;
}

// Every line the filter writes for CUPS carries a CUPS prefix.
std::vector<std::string> unmarkedLines(const std::string &err) {
    std::vector<std::string> unmarked;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        bool marked = false;
        // Searching backwards from position 0 finds the prefix only at the very start of the line.
        // An empty line has no prefix and is reported too.
        for (const char *prefix : {"DEBUG: ", "INFO: ", "ERROR: ", "PAGE: "}) marked = marked || line.rfind(prefix, 0) == 0;
        if (!marked) unmarked.push_back(line);
    }
    return unmarked;
}

// The raster job builds its frames without the SDK's functions, so the SDK's log (here a
// path it could not open) plays no part: nothing but CUPS's lines on standard error.
TEST(RasterFilterProgram, PrintsFromStandardInputOrAFileWithOnlyCupsLines) {
    // Whatever stands at this path has to go first, as a plain file there would make creating the
    // directory fail. With a directory in its place the log cannot be opened for writing.
    std::filesystem::remove_all("/tmp/kvexLog.log");
    std::filesystem::create_directory("/tmp/kvexLog.log");
    // The second row is white at the bottom of the page, so the expected output holds one row and
    // no feed.
    const Bytes stream = rasterStream({Page{{"#.......", "........"}}}, 8);
    for (bool asFile : {false, true}) {
        const FilterRun run = runFilter(stream, asFile);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, join({kInitialise, frameOf({"#......."}), kCut})) << (asFile ? "file" : "stdin");
        EXPECT_THAT(run.err, ::testing::Not(HasSubstr("DoLog")));
        EXPECT_THAT(unmarkedLines(run.err), ::testing::IsEmpty());
    }
    // Left in place, the directory would keep later runs of other programs from opening their log.
    std::filesystem::remove_all("/tmp/kvexLog.log");
}

// CUPS counts the job's pages from the PAGE lines; the copies are the filter's own.
TEST(RasterFilterProgram, PrintsTheCopiesAndReportsEachPageSent) {
    const Bytes stream = rasterStream({Page{{"#......."}}, Page{{".#......"}}}, 8);
    const FilterRun run = runFilter(stream, false, 2);
    EXPECT_EQ(run.status, 0) << run.err;
    // The cut comes from the page header's default of 1 and follows each copy, while the
    // initialisation stands once before both.
    const Bytes copy = join({frameOf({"#......."}), frameOf({".#......"}), kCut});
    EXPECT_EQ(run.out, join({kInitialise, copy, copy}));
    // The four lines are matched as one piece of text, so their order counts and no other line may
    // stand between them.
    EXPECT_THAT(run.err, HasSubstr("PAGE: 1 1\nPAGE: 2 1\nPAGE: 1 1\nPAGE: 2 1\n"));
    EXPECT_THAT(run.err, HasSubstr("INFO: 4 page(s) sent to the printer"));
}

TEST(RasterFilterProgram, RefusalsAreCupsErrorLinesAndAFailingStatus) {
    for (const BadStream &bad : badStreams()) {
        const FilterRun run = runFilter(bad.stream, false);
        // The exit code means something only if the program ended by itself; a signal stops the
        // test here with the case's name.
        ASSERT_TRUE(WIFEXITED(run.status)) << bad.name << " died: " << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), 1) << bad.name;
        // Debug or info lines may come first, so the ERROR line can start the text or follow any
        // line break.
        EXPECT_THAT(run.err, ::testing::ContainsRegex("(^|\n)ERROR: ")) << bad.name;
        EXPECT_THAT(run.err, HasSubstr(bad.reason)) << bad.name;
    }
}

// A PDF the renderers cannot read: the job ends with an ERROR line and status 1, and
// nothing reaches the printer.
TEST(RasterFilterProgram, ADamagedPdfIsACupsErrorAndAFailingStatus) {
    // It opens like a PDF but breaks off inside its first object, with no pages and no
    // cross-reference table.
    const std::string text = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog";
    const FilterRun run = runFilter(Bytes(text.begin(), text.end()), false);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_THAT(run.err, ::testing::ContainsRegex("(^|\n)ERROR: "));
    // Not even the initialisation may go out; otherwise a job that fails would already have
    // reached the printer.
    EXPECT_TRUE(run.out.empty());
}

// The printer's end of the pipe is closed: an ERROR line and status 1, not a death by
// SIGPIPE.
TEST(RasterFilterProgram, AReaderThatClosedIsAFailedJob) {
    const std::string folder = testing::TempDir() + "/filter-closed";
    std::filesystem::create_directories(folder);
    const Bytes stream = rasterStream({Page{{"########"}}}, 8);
    std::ofstream(folder + "/job.ras", std::ios::binary)
        .write(reinterpret_cast<const char *>(stream.data()), static_cast<std::streamsize>(stream.size()));
    // The reading end is closed before the fork, so no process holds it and the filter's writes to
    // the pipe fail from the first one on.
    int printer[2];
    ASSERT_EQ(::pipe(printer), 0);
    ::close(printer[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        // Opened before standard error is replaced, so the filter's messages land in a file that
        // the parent can read once the child has ended.
        const int err = ::open((folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The codes 100 and 101 mark a failed set-up and a failed exec, apart from the filter's
        // own 1. _exit leaves without running the test program's exit handlers or flushing its
        // copied buffers.
        if (err < 0 || ::dup2(printer[1], STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) _exit(100);
        // The test's own SIGPIPE disposition must not be what decides.
        ::signal(SIGPIPE, SIG_DFL);
        ::execl(MTX_FILTER, MTX_FILTER, "7", "alice", "title", "1", "", (folder + "/job.ras").c_str(),
                static_cast<char *>(nullptr));
        _exit(101);
    }
    ::close(printer[1]);
    int status = 0;
    // Once the child has been waited for, its error file is complete and can be read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const Bytes err = readAll(folder + "/err");
    const std::string text(err.begin(), err.end());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_THAT(text, HasSubstr("ERROR: The printer's data cannot be written"));
}

TEST(RasterFilterProgram, WrongArgumentsGiveTheUsage) {
    // Three arguments are fewer than CUPS passes, so the program must stop before it looks for a
    // job.
    const std::string command = std::string("'") + MTX_FILTER + "' 1 2 3 > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// What CUPS makes of the PPD's options: the page header its raster carries (8-bit grey,
// the picture options in the filter's fields), as the filter reads it.
TEST(DriverPpd, AsksForGreyRasterAndCarriesThePictureOptions) {
    // The pointer's deleter closes the PPD even when an ASSERT leaves the test early.
    std::unique_ptr<ppd_file_t, decltype(&ppdClose)> ppd(ppdOpenFile(MTX_PPD), &ppdClose);
    ASSERT_NE(ppd, nullptr);
    const struct {
        // The choices marked on top of the PPD's defaults; an empty list checks the defaults
        // themselves.
        std::vector<std::pair<const char *, const char *>> marked;
        rasterjob::Dithering dithering;
        unsigned gain;
    } cases[] = {
        {{}, rasterjob::Dithering::ErrorDiffusion, rasterjob::kDefaultDotGain},
        {{{"MtxDithering", "Ordered"}, {"MtxBrightness", "Lighter"}}, rasterjob::Dithering::Ordered, 40},
        {{{"MtxDithering", "Atkinson"}, {"MtxBrightness", "MuchDarker"}}, rasterjob::Dithering::Atkinson, 0},
        {{{"MtxDithering", "Threshold"}, {"MtxBrightness", "SlightlyDarker"}, {"MtxPageLength", "Full"}},
         rasterjob::Dithering::Threshold, 20},
        {{{"MtxBrightness", "Darker"}}, rasterjob::Dithering::ErrorDiffusion, 10},
    };
    for (const auto &c : cases) {
        // The cases share one open PPD, so each starts from the defaults again and not from the
        // choices of the case before it.
        ppdMarkDefaults(ppd.get());
        for (const auto &[option, choice] : c.marked) ppdMarkOption(ppd.get(), option, choice);
        cups_page_header2_t header;
        // Runs the PPD's option code into a page header; 0 means success. Reading that header with
        // readHeader below ties the PPD's numbers to the meaning the filter gives them.
        ASSERT_EQ(cupsRasterInterpretPPD(&header, ppd.get(), 0, nullptr, nullptr), 0) << cupsRasterErrorString();
        EXPECT_EQ(header.cupsBitsPerColor, 8u);
        EXPECT_EQ(header.cupsBitsPerPixel, 8u);
        EXPECT_EQ(header.cupsColorSpace, CUPS_CSPACE_SW);
        EXPECT_EQ(header.HWResolution[0], 203u);
        const HeaderReading reading = readHeader(header);
        ASSERT_EQ(reading.problem, "");
        EXPECT_EQ(reading.format.options.dithering, c.dithering);
        EXPECT_EQ(reading.format.options.dotGain, c.gain);
        // In sGray the value is light, so 0 is black and a high value is white.
        EXPECT_FALSE(reading.format.oneIsBlack);
        // The full length is recognised by the number of marked options, since only the Threshold
        // case has three. Another case with three options would be taken for a full-length one.
        const bool full = c.marked.size() == 3;
        EXPECT_EQ(reading.format.options.length, full ? rasterjob::PageLength::Full : rasterjob::PageLength::Printed);
    }
}

// The option texts in Portuguese for a Portuguese desktop, English otherwise.
TEST(DriverPpd, OptionTextsAreTranslatedIntoPortuguese) {
    const struct {
        const char *option;
        const char *choice;
        const char *english;
        const char *portuguese;
        const char *choiceEnglish;
        const char *choicePortuguese;
    } texts[] = {
        {"MtxDithering", "Ordered", "Picture dithering", "Pontilhado das imagens",
         "Ordered pattern (logos, screenshots)", "Padrão ordenado (logotipos, capturas de tela)"},
        {"MtxBrightness", "Lighter", "Picture brightness", "Brilho das imagens", "Lighter", "Mais claro"},
        {"MtxCut", "EndOfPage", "Cut the paper", "Cortar o papel", "After every page", "Após cada página"},
        {"PageSize", "58x4999.92mm", "Media Size", "Tamanho do papel", "58 mm roll, any length",
         "Bobina de 58 mm, qualquer comprimento"},
    };
    for (const char *language : {"C", "pt_BR.UTF-8"}) {
        ::setenv("LANG", language, 1);
        // ppdLocalize replaces the texts in the open PPD, so each language starts from a newly
        // opened one, after LANG has been set.
        std::unique_ptr<ppd_file_t, decltype(&ppdClose)> ppd(ppdOpenFile(MTX_PPD), &ppdClose);
        ASSERT_NE(ppd, nullptr);
        ASSERT_EQ(ppdLocalize(ppd.get()), 0);
        const bool portuguese = std::string(language) != "C";
        for (const auto &t : texts) {
            ppd_option_t *option = ppdFindOption(ppd.get(), t.option);
            ASSERT_NE(option, nullptr) << t.option;
            EXPECT_STREQ(option->text, portuguese ? t.portuguese : t.english) << language;
            ppd_choice_t *choice = ppdFindChoice(option, t.choice);
            ASSERT_NE(choice, nullptr) << t.choice;
            EXPECT_STREQ(choice->text, portuguese ? t.choicePortuguese : t.choiceEnglish) << language;
        }
    }
    ::unsetenv("LANG");
}

TEST(DriverPpd, PassesCupstestppdWithTheFilterInstalled) {
    // Without the tool the test fails and is not skipped.
    ASSERT_EQ(std::system("command -v cupstestppd > /dev/null"), 0) << "cupstestppd (cups-client) is missing";
    // cupstestppd looks for the PPD's filter programs below the directory given with -R. Copying
    // both filters to their installed places there lets it find them without touching the system.
    const std::string root = (std::filesystem::path(testing::TempDir()) / "ppd-root").lexically_normal();
    std::filesystem::create_directories(root + "/usr/lib/cups/filter");
    std::filesystem::copy_file(MTX_FILTER, root + "/usr/lib/cups/filter/rastertomtxr410",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(MTX_JPEG_FILTER, root + "/usr/lib/cups/filter/mtxr410-jpegtojfif",
                               std::filesystem::copy_options::overwrite_existing);
    // The tool's report goes to a file, so that a failure can show it.
    const std::string command = "cupstestppd -R '" + root + "' '" + MTX_PPD + "' > '" + root + "/result' 2>&1";
    const int status = std::system(command.c_str());
    const Bytes result = readAll(root + "/result");
    EXPECT_EQ(status, 0) << std::string(result.begin(), result.end());
}

}  // namespace
}  // namespace mtxfilter

// The page a PDF job is given: the roll's width and the longest page's length, a wider page
// scaled to the roll first; the fixed and custom sizes a job names stay as they are.
TEST(DocumentPage, ARollPageTakesTheLongestPagesLengthAndOtherSizesStay) {
    // The widths are the millimetres in points: 80.08 / 25.4 * 72 = 227. The length of 4999.92 mm
    // marks a roll; a size with another length, or a custom one, gives no width.
    EXPECT_EQ(mtxfilter::rollWidthOf("80.08x4999.92mm"), 227.0);
    EXPECT_EQ(mtxfilter::rollWidthOf("58x4999.92mm"), 164.41);
    EXPECT_EQ(mtxfilter::rollWidthOf("80.08x99.84mm"), std::nullopt);
    EXPECT_EQ(mtxfilter::rollWidthOf("Custom.227x300"), std::nullopt);

    const std::vector<mtxfilter::PageExtent> pages = mtxfilter::pageExtentsOf(
        "Page    1 size: 227 x 425.2 pts\nPage    1 rot:  0\nPage    2 size: 595 x 842 pts (A4)\n"
        "Page    3 size: 227 x 300 pts\n");
    // The rotation line adds no page, and the paper name after the points is passed over.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1], mtxfilter::PageExtent(595, 842));
    const std::vector<mtxfilter::PageExtent> turned =
        mtxfilter::pageExtentsOf("Page    1 size: 1000 x 227 pts\nPage    1 rot:  270\n");
    // A page turned by 270 degrees has its sides swapped, so 1000 x 227 counts as 227 wide and
    // 1000 long.
    EXPECT_EQ(turned, std::vector<mtxfilter::PageExtent>{mtxfilter::PageExtent(227, 1000)});
    // A4 scaled to 227 points is 321.2 long; the 425.2-point receipt is the longest.
    EXPECT_EQ(mtxfilter::pageLengthFor(227, pages), 426);
    // 842 * 227 / 595 = 321.2 is rounded up to 322, so the last part of a point is not cut off.
    EXPECT_EQ(mtxfilter::pageLengthFor(227, {{595, 842}}), 322);
    // The length stops at 14173 points, which is the roll's 4999.92 mm.
    EXPECT_EQ(mtxfilter::pageLengthFor(227, {{227, 20000}}), 14173);
    // A very short page still gets 57 points, about 20 mm.
    EXPECT_EQ(mtxfilter::pageLengthFor(227, {{227, 10}}), 57);

    // The job's own options come first; only when they name no size does the PPD's default page
    // size count.
    EXPECT_EQ(mtxfilter::requestedPageSize("MtxCut=None media=58x4999.92mm", ""), "58x4999.92mm");
    EXPECT_EQ(mtxfilter::requestedPageSize("MtxCut=None", "*PPD-Adobe: \"4.3\"\n*DefaultPageSize: 80.08x4999.92mm\n"),
              "80.08x4999.92mm");
    // The new size replaces both `media` and `PageRegion`, either of which could otherwise ask for
    // another size. Other options stay, and a quoted value with a space in it is kept whole.
    EXPECT_EQ(mtxfilter::optionsWithPageSize("media=58x4999.92mm job-name='a b' PageRegion=x", "Custom.164.41x426.00"),
              "PageSize=Custom.164.41x426.00 job-name='a b'");
}
