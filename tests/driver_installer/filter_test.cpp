// The MTX-R410's CUPS filter on small raster pages written with libcups's raster writer:
// the bytes it sends, row for row; the blank rows it leaves out; the cut and drawer options;
// the streams it refuses. Then the filter program as CUPS runs it, and the PPD.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "raster_job.h"

namespace mtxfilter {
namespace {

using Bytes = std::vector<unsigned char>;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A page as the test describes it: rows of dots, '#' black and '.' white.
struct Page {
    std::vector<std::string> rows;
    cups_cspace_t colourSpace = CUPS_CSPACE_K;
    unsigned cut = 1;
    unsigned drawer = 0;
    unsigned pin = 0;
};

cups_page_header2_t headerFor(unsigned width, unsigned height) {
    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    header.HWResolution[0] = header.HWResolution[1] = 203;
    header.cupsWidth = width;
    header.cupsHeight = height;
    header.cupsBitsPerColor = 1;
    header.cupsBitsPerPixel = 1;
    header.cupsBytesPerLine = (width + 7) / 8;
    header.cupsColorSpace = CUPS_CSPACE_K;
    header.cupsColorOrder = CUPS_ORDER_CHUNKED;
    header.cupsNumColors = 1;
    header.cupsInteger[kCutField] = 1;
    return header;
}

// Rows of dots as raster bytes: in K a black dot is a 1 bit, in W a 0 bit.
Bytes rasterRows(const Page &page, unsigned width) {
    const unsigned rowBytes = (width + 7) / 8;
    Bytes bytes(page.rows.size() * rowBytes, page.colourSpace == CUPS_CSPACE_K ? 0x00 : 0xFF);
    for (std::size_t y = 0; y < page.rows.size(); ++y) {
        for (std::size_t x = 0; x < page.rows[y].size(); ++x) {
            if (page.rows[y][x] != '#') continue;
            unsigned char &byte = bytes[y * rowBytes + x / 8];
            const auto bit = static_cast<unsigned char>(0x80 >> (x % 8));
            byte = page.colourSpace == CUPS_CSPACE_K ? byte | bit : byte & ~bit;
        }
    }
    return bytes;
}

ssize_t appendTo(void *context, unsigned char *bytes, std::size_t count) {
    auto *out = static_cast<Bytes *>(context);
    out->insert(out->end(), bytes, bytes + count);
    return static_cast<ssize_t>(count);
}

// A raster stream of pages with the given headers and rows, written by libcups.
Bytes rasterStream(const std::vector<std::pair<cups_page_header2_t, Bytes>> &pages,
                   cups_mode_t mode = CUPS_RASTER_WRITE) {
    Bytes stream;
    cups_raster_t *raster = cupsRasterOpenIO(&appendTo, &stream, mode);
    for (auto [header, rows] : pages) {
        EXPECT_NE(cupsRasterWriteHeader2(raster, &header), 0u);
        if (!rows.empty()) {
            EXPECT_EQ(cupsRasterWritePixels(raster, rows.data(), static_cast<unsigned>(rows.size())), rows.size());
        }
    }
    cupsRasterClose(raster);
    return stream;
}

Bytes rasterStream(const std::vector<Page> &pages, unsigned width, cups_mode_t mode = CUPS_RASTER_WRITE) {
    std::vector<std::pair<cups_page_header2_t, Bytes>> written;
    for (const Page &page : pages) {
        cups_page_header2_t header = headerFor(width, static_cast<unsigned>(page.rows.size()));
        header.cupsColorSpace = page.colourSpace;
        header.cupsInteger[kCutField] = page.cut;
        header.cupsInteger[kDrawerField] = page.drawer;
        header.cupsInteger[kPinField] = page.pin;
        written.emplace_back(header, rasterRows(page, width));
    }
    return rasterStream(written, mode);
}

struct Converted {
    JobResult result;
    Bytes output;
};

Converted convert(const Bytes &stream) {
    std::size_t at = 0;
    Converted converted;
    const ByteSource source = [&](unsigned char *bytes, std::size_t count) -> ssize_t {
        const std::size_t n = std::min(count, stream.size() - at);
        if (n > 0) std::memcpy(bytes, stream.data() + at, n);
        at += n;
        return static_cast<ssize_t>(n);
    };
    const ByteSink sink = [&](const unsigned char *bytes, std::size_t count) {
        converted.output.insert(converted.output.end(), bytes, bytes + count);
        return true;
    };
    converted.result = convertJob(source, sink);
    return converted;
}

// The printer's raster frame for rows given as bytes (1 = black), built by hand.
Bytes frame(const std::vector<Bytes> &rows) {
    Bytes bytes{0x1D, 0x44, 0x01};
    for (const Bytes &row : rows) {
        bytes.insert(bytes.end(), {0x15, 0x01, 0x16, static_cast<unsigned char>(row.size())});
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    bytes.insert(bytes.end(), {0x1D, 0x44, 0x00});
    return bytes;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kInitialise{0x1B, 0x40};
const Bytes kCut{0x1D, 0x56, 0x42, 0x00};

TEST(RasterFilter, SmallPageBecomesOneRasterFrameInBothModesAndPolarities) {
    const std::vector<std::string> rows{
        "#.#.#.#..#.#.#.#",
        "################",
        "#..............#",
    };
    const Bytes expected =
        join({kInitialise, frame({{0xAA, 0x55}, {0xFF, 0xFF}, {0x80, 0x01}}), kCut});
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

TEST(RasterFilter, BlankRowsAtTheBottomAreLeftOutAndOthersKept) {
    Page page{{
        "........",
        "#.......",
        "........",
        "........",
        ".......#",
        "........",
        "........",
        "........",
    }};
    const Converted converted = convert(rasterStream({page}, 8));
    ASSERT_TRUE(converted.result.ok) << converted.result.error;
    EXPECT_EQ(converted.output, join({kInitialise, frame({{0x00}, {0x80}, {0x00}, {0x00}, {0x01}}), kCut}));
}

TEST(RasterFilter, AnAllWhitePageSendsNoPicture) {
    const Converted converted = convert(rasterStream({Page{{"........", "........"}}}, 8));
    ASSERT_TRUE(converted.result.ok) << converted.result.error;
    EXPECT_EQ(converted.output, join({kInitialise, kCut}));
}

TEST(RasterFilter, TheRollWidthIsCutToTheHeadsMiddle576Dots) {
    // 640 dots (80 mm): dots 32 to 607 lie under the head.
    std::string row(640, '.');
    row[31] = row[32] = row[607] = row[608] = '#';
    const Converted converted = convert(rasterStream({Page{{row}}}, 640));
    ASSERT_TRUE(converted.result.ok) << converted.result.error;
    Bytes printed(72, 0x00);
    printed.front() = 0x80;
    printed.back() = 0x01;
    EXPECT_EQ(converted.output, join({kInitialise, frame({printed}), kCut}));
}

TEST(RasterFilter, DotsPastANarrowPagesEdgeStayWhite) {
    // 12 dots in W: the filler bits of the last byte are 0 on the wire, not 1 (black).
    Page page{{"#..........#"}};
    page.colourSpace = CUPS_CSPACE_W;
    const Converted converted = convert(rasterStream({page}, 12));
    ASSERT_TRUE(converted.result.ok) << converted.result.error;
    EXPECT_EQ(converted.output, join({kInitialise, frame({{0x80, 0x10}}), kCut}));
}

TEST(RasterFilter, LongPagesGoOutInFramesOf256Rows) {
    Page page{std::vector<std::string>(300, "#.......")};
    const Converted converted = convert(rasterStream({page}, 8));
    ASSERT_TRUE(converted.result.ok) << converted.result.error;
    EXPECT_EQ(converted.output, join({kInitialise, frame(std::vector<Bytes>(256, {0x80})),
                                      frame(std::vector<Bytes>(44, {0x80})), kCut}));
}

TEST(RasterFilter, CutAndDrawerOptionsPlaceTheirCommands) {
    const Bytes pulsePin2{0x1B, 0x70, 0x00, 25, 250};
    const Bytes pulsePin5{0x1B, 0x70, 0x01, 25, 250};
    const Bytes dot = frame({{0x80}});
    struct Case {
        const char *name;
        unsigned cut, drawer, pin;
        Bytes expected;  // for two one-row pages
    };
    const std::vector<Case> cases{
        {"no cut", 0, 0, 0, join({kInitialise, dot, dot})},
        {"cut at the end of the job", 1, 0, 0, join({kInitialise, dot, dot, kCut})},
        {"cut after every page", 2, 0, 0, join({kInitialise, dot, kCut, dot, kCut})},
        {"drawer before printing", 1, 1, 0, join({kInitialise, pulsePin2, dot, dot, kCut})},
        {"drawer after printing, pin 5", 1, 2, 1, join({kInitialise, dot, dot, kCut, pulsePin5})},
        {"unknown values do nothing", 9, 9, 0, join({kInitialise, dot, dot})},
    };
    for (const Case &c : cases) {
        Page page{{"#......."}};
        page.cut = c.cut;
        page.drawer = c.drawer;
        page.pin = c.pin;
        const Converted converted = convert(rasterStream({page, page}, 8));
        ASSERT_TRUE(converted.result.ok) << c.name << ": " << converted.result.error;
        EXPECT_EQ(converted.result.pages, 2) << c.name;
        EXPECT_EQ(converted.output, c.expected) << c.name;
    }
}

struct BadStream {
    const char *name;
    Bytes stream;
    const char *reason;
};

std::vector<BadStream> badStreams() {
    auto withHeader = [](auto change, unsigned rows = 1) {
        cups_page_header2_t header = headerFor(8, rows);
        change(header);
        return rasterStream({{header, Bytes(rows * header.cupsBytesPerLine, 0xFF)}});
    };
    const Bytes onePage = rasterStream({Page{{"#......."}}}, 8);
    Bytes truncated = rasterStream({Page{std::vector<std::string>(4, "#.......")}}, 8);
    truncated.resize(truncated.size() - 2);
    Bytes trailingGarbage = onePage;
    trailingGarbage.insert(trailingGarbage.end(), 100, 0x5A);
    return {
        {"not raster", Bytes{'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'}, "not a CUPS raster stream"},
        {"nothing at all", Bytes{}, "not a CUPS raster stream"},
        {"no page", rasterStream(std::vector<std::pair<cups_page_header2_t, Bytes>>{}), "no page"},
        {"8 bits per dot", withHeader([](auto &h) {
             h.cupsBitsPerColor = h.cupsBitsPerPixel = 8;
             h.cupsBytesPerLine = 8;
         }),
         "1 bit per dot"},
        {"RGB", withHeader([](auto &h) {
             h.cupsColorSpace = CUPS_CSPACE_RGB;
         }),
         "colour space 1"},
        {"300 dpi", withHeader([](auto &h) { h.HWResolution[0] = h.HWResolution[1] = 300; }), "300x300 dpi"},
        {"no width", withHeader([](auto &h) {
             h.cupsWidth = 0;
         }),
         "empty"},
        {"far too wide", withHeader([](auto &h) {
             h.cupsWidth = 9000;
             h.cupsBytesPerLine = 1125;
         }),
         "9000 dots wide"},
        {"a header libcups refuses", withHeader([](auto &h) {
             h.cupsWidth = 100000;
             h.cupsBytesPerLine = 12500;
         },
                                                0),
         "page header cannot be read"},
        {"row length", withHeader([](auto &h) { h.cupsBytesPerLine = 2; }), "cannot take 2 bytes"},
        {"rows missing", truncated, "ends after 2 of its 4 rows"},
        {"garbage after a page", trailingGarbage, "page header cannot be read"},
    };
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
    int status = -1;
    Bytes out;
    std::string err;
};

Bytes readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

FilterRun runFilter(const Bytes &stream, bool asFileArgument) {
    const std::string folder = testing::TempDir() + "/filter-run";
    std::filesystem::create_directories(folder);
    const std::string input = folder + "/job.ras";
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char *>(stream.data()),
                                                  static_cast<std::streamsize>(stream.size()));
    const std::string command = std::string("'") + MTX_FILTER + "' 7 alice title 1 'MtxCut=EndOfJob'" +
                                (asFileArgument ? " '" + input + "'" : " < '" + input + "'") + " > '" + folder +
                                "/out' 2> '" + folder + "/err'";
    FilterRun run;
    run.status = std::system(command.c_str());
    run.out = readAll(folder + "/out");
    const Bytes err = readAll(folder + "/err");
    run.err.assign(err.begin(), err.end());
    return run;
}

TEST(RasterFilterProgram, PrintsFromStandardInputOrAFileAndKeepsTheSdkLogOffItsOutput) {
    // A log file the filter cannot open makes the SDK complain on standard output.
    std::filesystem::remove_all("/tmp/kvexLog.log");
    std::filesystem::create_directory("/tmp/kvexLog.log");
    const Bytes stream = rasterStream({Page{{"#.......", "........"}}}, 8);
    for (bool asFile : {false, true}) {
        const FilterRun run = runFilter(stream, asFile);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, join({kInitialise, frame({{0x80}}), kCut})) << (asFile ? "file" : "stdin");
        EXPECT_THAT(run.err, HasSubstr("DoLog()"));
    }
    std::filesystem::remove_all("/tmp/kvexLog.log");
}

TEST(RasterFilterProgram, RefusalsAreCupsErrorLinesAndAFailingStatus) {
    for (const BadStream &bad : badStreams()) {
        const FilterRun run = runFilter(bad.stream, false);
        ASSERT_TRUE(WIFEXITED(run.status)) << bad.name << " died: " << run.status;
        EXPECT_NE(WEXITSTATUS(run.status), 0) << bad.name;
        EXPECT_THAT(run.err, StartsWith("ERROR: ")) << bad.name;
        EXPECT_THAT(run.err, HasSubstr(bad.reason)) << bad.name;
    }
}

TEST(RasterFilterProgram, WrongArgumentsGiveTheUsage) {
    const std::string command = std::string("'") + MTX_FILTER + "' 1 2 3 > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(DriverPpd, PassesCupstestppdWithTheFilterInstalled) {
    ASSERT_EQ(std::system("command -v cupstestppd > /dev/null"), 0) << "cupstestppd (cups-client) is missing";
    const std::string root = (std::filesystem::path(testing::TempDir()) / "ppd-root").lexically_normal();
    std::filesystem::create_directories(root + "/usr/lib/cups/filter");
    std::filesystem::copy_file(MTX_FILTER, root + "/usr/lib/cups/filter/rastertomtxr410",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string command = "cupstestppd -R '" + root + "' '" + MTX_PPD + "' > '" + root + "/result' 2>&1";
    const int status = std::system(command.c_str());
    const Bytes result = readAll(root + "/result");
    EXPECT_EQ(status, 0) << std::string(result.begin(), result.end());
}

}  // namespace
}  // namespace mtxfilter
