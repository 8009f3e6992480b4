/*
 * Checks how a one-bit BMP becomes the global image buffer and how that buffer becomes a raster
 * frame. InitBmpFile and InitUserBMP fill m_lpBuffer, m_iWidth and m_iHeight, and MakeCmdBuffer
 * reads those same globals, so a picture must be loaded or set by hand before a frame is built.
 * The buffer stores black as 0 and the frame stores it as 1. The globals outlive a test, so tests
 * that leave a picture behind release it. FeedEmptyBit and ReverseBitmap are also called directly
 * on small hand-made rows.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "bmp_writer.h"
#include "ostrel.h"
#include "picture_model.h"
#include "scratch_path.h"
#include "test_log.h"

namespace ostrel::test {
namespace {

// One path serves every picture written here, so each load has to follow its own writeTo.
const std::string kPath = ostrel::test::scratchPath("picture.bmp");

// Copies the whole block, padding included: rows round up to 4-byte words and the row count to a
// multiple of 8. For 100x50 that is 16 bytes by 56 rows, 896 bytes. It works from the test's own
// width and height, because m_iHeight doesn't include the padding rows.
Bytes imageBuffer(int width, int height) {
    const int rowBytes = (width + 31) / 32 * 4;
    const int rows = (height + 7) / 8 * 8;
    return Bytes(m_lpBuffer, m_lpBuffer + rowBytes * rows);
}

struct PictureCase {
    int width;
    int height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PictureCase; without it a failure would show raw bytes.
void PrintTo(const PictureCase &c, std::ostream *os) { *os << c.width << "x" << c.height; }

class ImageBufferLoad : public testing::TestWithParam<PictureCase> {
protected:
    // Runs even when an ASSERT leaves the body early, so a failed case can't hand its picture to
    // the next one.
    void TearDown() override { releasePicture(); }
};

// Filler bits stored as 0 (black) must come out white all the same.
TEST_P(ImageBufferLoad, FileAndMemoryGiveTheSameBufferDotByDot) {
    const auto [width, height] = GetParam();
    const BmpFile file = oneBitBmp(width, height, scattered, 0);
    const Bytes expected = expectedImageBuffer(width, height, scattered);

    ASSERT_EQ(InitBmpFile(file.writeTo(kPath).c_str()), 0);
    // The width global holds the padded width, while the height global keeps the picture's own
    // height: 100x50 gives 128 and 50.
    EXPECT_EQ(m_iWidth, (width + 31) / 32 * 32);
    EXPECT_EQ(m_iHeight, height);
    EXPECT_EQ(imageBuffer(width, height), expected);
    // The loader doesn't free the block it replaces, so the first picture has to go before the
    // second load.
    releasePicture();

    const Bytes bytes = file.bytes();
    ASSERT_EQ(InitUserBMP(bytes.data()), 0);
    EXPECT_EQ(m_iWidth, (width + 31) / 32 * 32);
    EXPECT_EQ(m_iHeight, height);
    EXPECT_EQ(imageBuffer(width, height), expected);
}

// The sizes cover a row ending inside a byte (100, 1, 33), on a byte but not on a word (40), and
// on a word (64, 576). Heights 8 and 16 need no padding rows; the others do.
INSTANTIATE_TEST_SUITE_P(Widths, ImageBufferLoad,
                         testing::Values(PictureCase{100, 50}, PictureCase{40, 9}, PictureCase{64, 16},
                                         PictureCase{1, 1}, PictureCase{33, 8}, PictureCase{576, 3}),
                         [](const testing::TestParamInfo<PictureCase> &p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST(ImageBuffer, HundredByFifty_MatchesTheDocumentedLayout) {
    ASSERT_EQ(InitBmpFile(oneBitBmp(100, 50, allBlack).writeTo(kPath).c_str()), 0);
    EXPECT_EQ(m_iWidth, 128);
    EXPECT_EQ(m_iHeight, 50);
    for (int row = 0; row < 50; ++row) {
        const unsigned char *bytes = m_lpBuffer + row * 16;
        for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes[i], 0x00) << row << "," << i;
        // 100 dots are 12 whole bytes and 4 bits, so the high half of byte 12 is black picture and
        // the low half is white fill.
        EXPECT_EQ(bytes[12], 0x0F) << row;
        for (int i = 13; i < 16; ++i) EXPECT_EQ(bytes[i], 0xFF) << row << "," << i;
    }
    // Rows 50 to 55 are the white padding that brings the height to a multiple of 8.
    for (int i = 50 * 16; i < 56 * 16; ++i) EXPECT_EQ(m_lpBuffer[i], 0xFF) << i;
    EXPECT_TRUE(logHas("kvexGraphic InitBmpFile() ValidBMP() OK! iLength=800"));
    EXPECT_TRUE(logHas("kvexGraphic InitBmpFile() iRealHeight=56,iRealWidth=128,iRealWidthByte=16,iRealHeightByte=7"));
    EXPECT_TRUE(logHas("kvexGraphic InitBmpFile() lpBuffer fread() OK! m_iHeight*iRealWidthByte=800"));
    EXPECT_TRUE(logHas("kvexGraphic InitBmpFile() ReverseBitmap() OK! iRealHeight*iRealWidthByte=896"));
    EXPECT_TRUE(logHas("m_iHeight=50,m_iWidth=128"));
    EXPECT_TRUE(logHas("kvexGraphic InitBmpFile() end."));
    releasePicture();
}

// The file stores its rows bottom first. With 4 bytes per row, the top row sits at offset 8 in the
// file and must land at offset 0 in the buffer.
TEST(ImageBuffer, TopRowIsTheFilesLastStoredRow) {
    auto onlyTopRowBlack = [](int, int y) { return y == 0; };
    BmpFile file = oneBitBmp(32, 3, onlyTopRowBlack);
    ASSERT_EQ(file.rows.size(), 12u);
    EXPECT_EQ(file.rows[8], 0x00);  // stored last
    ASSERT_EQ(InitBmpFile(file.writeTo(kPath).c_str()), 0);
    EXPECT_EQ((Bytes{m_lpBuffer, m_lpBuffer + 12}),
              (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    releasePicture();
}

// makePath is a function so that the file is written when its case runs. Written at registration,
// the cases would overwrite each other at the shared path.
struct LoadFailure {
    const char *name;
    std::function<std::string()> makePath;
    int code;
    std::string logText;
};

void PrintTo(const LoadFailure &c, std::ostream *os) { *os << c.name; }

class InitBmpFileFailure : public testing::TestWithParam<LoadFailure> {};

BmpFile cutRows() {
    BmpFile file = oneBitBmp(100, 50, scattered);
    file.rows.pop_back();
    return file;
}

TEST_P(InitBmpFileFailure, GivesItsCodeAndLeavesTheBufferAlone) {
    unsigned char earlier[4] = {1, 2, 3, 4};
    // This is stack memory, so the loader must neither free nor replace it on failure, and the
    // global has to be cleared before the array goes out of scope.
    m_lpBuffer = earlier;
    const std::string path = GetParam().makePath();
    // A std::string can't hold a null pointer, so an empty path stands for the null argument.
    EXPECT_EQ(InitBmpFile(path.empty() ? nullptr : path.c_str()), GetParam().code);
    EXPECT_EQ(m_lpBuffer, earlier);
    EXPECT_TRUE(logHas(GetParam().logText)) << GetParam().logText;
    m_lpBuffer = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitBmpFileFailure,
    testing::Values(
        LoadFailure{"NullPath", [] { return std::string(); }, -1, "kvexGraphic InitBmpFile() szFile == NULL"},
        LoadFailure{"MissingFile", [] { return std::string("/tmp/missing.bmp"); }, -2,
                    "kvexGraphic InitBmpFile() rb fopen() fail! hFile==NULL szFile=/tmp/missing.bmp"},
        LoadFailure{"EightBit", [] { return eightBitBmp(8, 8, checkerboard).writeTo(kPath); }, -3,
                    "kvexGraphic InitBmpFile() ValidBMP() fail! iLength=-2"},
        LoadFailure{"TopDown",
                    [] {
                        BmpFile f = oneBitBmp(8, 8, checkerboard);
                        f.header.biHeight = -8;
                        return f.writeTo(kPath);
                    },
                    -3, "kvexGraphic InitBmpFile() ValidBMP() fail! iLength=-2"},
        LoadFailure{"HugeCraftedSize",
                    [] {
                        // These sizes give 2^27 bytes per row times 2^30 rows, or 2^57 bytes. The
                        // low 32 bits of that product are 0, so the size has to be refused before
                        // such a product is relied on.
                        BmpFile f = oneBitBmp(8, 8, checkerboard);
                        f.header.biWidth = 0x40000000;
                        f.header.biHeight = 0x40000000;
                        return f.writeTo(kPath);
                    },
                    -3, "kvexGraphic InitBmpFile() ValidBMP() fail! iLength=-2"},
        LoadFailure{"RasterLengthZero",
                    [] {
                        BmpFile f = oneBitBmp(8, 8, checkerboard);
                        // 62 is the offset of the rows in a one-bit file, so this file size leaves
                        // a raster length of 0. The code is still -3, but the log shows 0 instead
                        // of -2.
                        f.header.bfSize = 62;
                        return f.writeTo(kPath);
                    },
                    -3, "kvexGraphic InitBmpFile() ValidBMP() fail! iLength=0"},
        LoadFailure{"RowsCutShort", [] { return cutRows().writeTo(kPath); }, -4,
                    "kvexGraphic InitBmpFile() fread() fail! m_iHeight*iRealWidthByte=800,ret=799"},
        LoadFailure{"LargestSizeWithoutRows",
                    [] {
                        // These sizes pass validation: 65535 dots need 8192 bytes per row, and
                        // 65535 rows make 536862720. The file still holds just 8 rows of 4 bytes,
                        // so the read stops at 32.
                        BmpFile f = oneBitBmp(8, 8, checkerboard);
                        f.header.biWidth = 65535;
                        f.header.biHeight = 65535;
                        return f.writeTo(kPath);
                    },
                    -4, "kvexGraphic InitBmpFile() fread() fail! m_iHeight*iRealWidthByte=536862720,ret=32"}),
    [](const testing::TestParamInfo<LoadFailure> &p) { return std::string(p.param.name); });

TEST(InitUserBMP, NullOrInvalidPicture_IsRefused) {
    EXPECT_EQ(InitUserBMP(nullptr), -1);
    EXPECT_TRUE(logHas("kvexGraphic InitUserBMP() bitmap == NULL"));
    const Bytes eight = twentyFourBitBmp(8, 8, checkerboard).bytes();
    EXPECT_EQ(InitUserBMP(eight.data()), -2);
    EXPECT_TRUE(logHas("kvexGraphic InitUserBMP() ValidUserBMP() fail! iLength=-2"));
    EXPECT_EQ(m_lpBuffer, nullptr);
}

TEST(InitUserBMP, LogsTheRowsOffsetAndWritesNoEndEntries) {
    const Bytes bytes = oneBitBmp(100, 50, scattered).bytes();
    // The checks for absent entries need a log without lines from an earlier InitBmpFile load,
    // which writes both of them.
    clearLog();
    ASSERT_EQ(InitUserBMP(bytes.data()), 0);
    EXPECT_TRUE(logHas("kvexGraphic InitUserBMP() ValidUserBMP() OK! iLength=800,dataOffset=62"));
    EXPECT_FALSE(logHas("m_iHeight=50,m_iWidth=128"));
    EXPECT_FALSE(logHas("kvexGraphic InitUserBMP() end."));
    releasePicture();
}

TEST(ImageBuffer, LoaderLeavesTheBufferItReplacesToTheCaller) {
    ASSERT_EQ(InitBmpFile(oneBitBmp(32, 2, allBlack).writeTo(kPath).c_str()), 0);
    unsigned char *first = m_lpBuffer;
    ASSERT_EQ(InitBmpFile(oneBitBmp(32, 2, allWhite).writeTo(kPath).c_str()), 0);
    ASSERT_NE(m_lpBuffer, first);
    // Still ours to read and to free: the sanitizer build catches a release by the loader.
    EXPECT_EQ(first[0], 0x00);
    EXPECT_EQ(m_lpBuffer[0], 0xFF);
    std::free(first);
    releasePicture();
}

TEST(FeedEmptyBit, FortyDots_FillsBytesFiveToSevenOfEachRowOnly) {
    // The global sets the distance between rows: 40 dots round up to 8 bytes. Only 2 rows are
    // passed, so the third must stay untouched.
    m_iWidth = 40;  // the row length comes from the unrounded width
    Bytes rows(3 * 8, 0x00);
    EXPECT_EQ(FeedEmptyBit(rows.data(), 2, 40, 64), 2);
    EXPECT_EQ(rows, (Bytes{0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,  //
                           0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(FeedEmptyBit, HundredDots_SetsTheLowBitsOfByteTwelveAndWholeBytesAfter) {
    m_iWidth = 100;
    Bytes rows(16, 0x00);
    // The high four bits are picture dots 96 to 99 and must survive the fill, turning 0xA0 into
    // 0xAF.
    rows[12] = 0xA0;
    EXPECT_EQ(FeedEmptyBit(rows.data(), 1, 100, 128), 1);
    EXPECT_EQ(rows, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAF, 0xFF, 0xFF, 0xFF}));
}

TEST(FeedEmptyBit, NeverWritesPastTheRow) {
    m_iWidth = 8;  // rows of 4 bytes
    Bytes rows(8, 0x00);
    // A padded width of 64 would reach byte 7, but the row is 4 bytes long, so the fill has to
    // stop at byte 3.
    EXPECT_EQ(FeedEmptyBit(rows.data(), 1, 8, 64), 1);
    EXPECT_EQ(rows, (Bytes{0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(FeedEmptyBit(nullptr, 1, 8, 32), 0);
}

TEST(ReverseBitmap, CopiesRowsLastFirst) {
    m_iWidth = 33;  // 8 bytes per row
    m_iHeight = 3;
    Bytes source(24);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i);
    // 0xEE doesn't occur in the source, whose bytes run from 0 to 23, so a byte that was never
    // written shows up.
    Bytes destination(24, 0xEE);
    ReverseBitmap(source.data(), destination.data());
    Bytes expected;
    for (int row : {2, 1, 0}) expected.insert(expected.end(), source.begin() + row * 8, source.begin() + row * 8 + 8);
    EXPECT_EQ(destination, expected);
}

// MakeCmdBuffer allocates the frame and the caller frees it. Starting from null keeps the free in
// TearDown harmless when no frame was built.
class RasterFrame : public testing::Test {
protected:
    void TearDown() override {
        std::free(frame_);
        releasePicture();
    }
    Bytes frame(int length) const { return Bytes(frame_, frame_ + length); }
    unsigned char *frame_ = nullptr;
};

TEST_F(RasterFrame, HundredByFifty_EveryRowGetsARecord) {
    ASSERT_EQ(InitBmpFile(oneBitBmp(100, 50, scattered).writeTo(kPath).c_str()), 0);
    const int length = MakeCmdBuffer(&frame_);
    // The frame has 3 bytes at each end and a 4-byte head before each row's 16 bytes: 6 + 50 * 20
    // = 1006. The 6 padding rows get no record.
    ASSERT_EQ(length, 1006);
    EXPECT_EQ(frame(7), (Bytes{0x1D, 0x44, 0x01, 0x15, 0x01, 0x16, 0x10}));
    EXPECT_EQ(frame(length), expectedRasterFrame(100, 50, scattered));
    EXPECT_TRUE(logHas("kvexGraphic MakeCmdBuffer() begin..."));
    EXPECT_TRUE(logHas("kvexGraphic MakeCmdBuffer() end. lstrlen=1006"));
}

TEST_F(RasterFrame, AllBlackRowsOfAWholeWordWidth_KeepTheirRecords) {
    // Row 3 leaves only its last dot white, which gives the closing 0xFE and shows that no dot is
    // lost at the right edge.
    auto blackBand = [](int x, int y) { return y < 2 || (y == 3 && x < 63); };
    ASSERT_EQ(InitBmpFile(oneBitBmp(64, 5, blackBand).writeTo(kPath).c_str()), 0);
    const int length = MakeCmdBuffer(&frame_);
    // Rows 0 and 1 are all black with no fill bits: they still print, one record each.
    ASSERT_EQ(length, 6 + 5 * 12);
    EXPECT_EQ(frame(length), expectedRasterFrame(64, 5, blackBand));
    EXPECT_EQ(frame(length),
              concat({{0x1D, 0x44, 0x01},
                      {0x15, 0x01, 0x16, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                      {0x15, 0x01, 0x16, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                      {0x15, 0x01, 0x16, 0x08, 0, 0, 0, 0, 0, 0, 0, 0},
                      {0x15, 0x01, 0x16, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
                      {0x15, 0x01, 0x16, 0x08, 0, 0, 0, 0, 0, 0, 0, 0},
                      {0x1D, 0x44, 0x00}}));
}

TEST_F(RasterFrame, WidestDescribableRow_IsBuilt) {
    // 2016 dots are 63 words, or 252 bytes, the longest whole-word row whose length fits the
    // one-byte count.
    ASSERT_EQ(InitBmpFile(oneBitBmp(2016, 2, scattered).writeTo(kPath).c_str()), 0);
    const int length = MakeCmdBuffer(&frame_);
    ASSERT_EQ(length, 6 + 2 * (252 + 4));
    EXPECT_EQ(frame(length), expectedRasterFrame(2016, 2, scattered));
}

TEST_F(RasterFrame, RowOf255BytesSetByHand_IsBuilt) {
    // Loaded rows are multiples of 4 bytes, so a 255-byte row can only be set by hand. The block
    // comes from malloc because TearDown releases it like a loaded one.
    Bytes image(255, 0x0F);
    m_lpBuffer = static_cast<unsigned char *>(std::malloc(image.size()));
    std::memcpy(m_lpBuffer, image.data(), image.size());
    m_iWidth = 2040;
    m_iHeight = 1;
    const int length = MakeCmdBuffer(&frame_);
    ASSERT_EQ(length, 6 + 255 + 4);
    EXPECT_EQ(frame(7), (Bytes{0x1D, 0x44, 0x01, 0x15, 0x01, 0x16, 0xFF}));
    EXPECT_EQ(frame_[7], 0xF0);
}

TEST_F(RasterFrame, RowsLongerThan255Bytes_AreRefusedNotCropped) {
    // One dot more than 2016 takes another word, making 256 bytes, which the one-byte count can't
    // hold.
    ASSERT_EQ(InitBmpFile(oneBitBmp(2017, 2, scattered).writeTo(kPath).c_str()), 0);
    EXPECT_EQ(m_iWidth, 2048);
    frame_ = nullptr;
    EXPECT_EQ(MakeCmdBuffer(&frame_), 0);
    EXPECT_EQ(frame_, nullptr);
    EXPECT_TRUE(logHas("kvexGraphic MakeCmdBuffer() width>255 bytes! wb=256"));
}

TEST_F(RasterFrame, NoPictureLoaded_GivesNoFrame) {
    m_iWidth = 128;
    m_iHeight = 4;
    EXPECT_EQ(MakeCmdBuffer(&frame_), 0);
    EXPECT_EQ(frame_, nullptr);
    EXPECT_EQ(MakeCmdBuffer(nullptr), 0);
}

// A failed load validates the new picture's size into the globals and keeps the old
// block: the frame must not read the larger picture's rows out of the smaller block.
TEST_F(RasterFrame, FailedLoadOfALargerPicture_GivesNoFrameFromTheSmallerBlock) {
    ASSERT_EQ(InitBmpFile(oneBitBmp(32, 2, scattered).writeTo(kPath).c_str()), 0);
    BmpFile larger = oneBitBmp(576, 200, scattered);
    larger.rows.resize(larger.rows.size() / 2);  // cut inside its rows
    EXPECT_LT(InitBmpFile(larger.writeTo(kPath).c_str()), 0);
    // The globals now describe 72 bytes by 200 rows, 14400 bytes, while the block still holds the
    // 32x2 picture, padded to 32 bytes.
    ASSERT_EQ(m_iWidth, 576);
    ASSERT_EQ(m_iHeight, 200);

    EXPECT_EQ(MakeCmdBuffer(&frame_), 0);
    EXPECT_EQ(frame_, nullptr);
    EXPECT_TRUE(logHas("kvexGraphic MakeCmdBuffer() m_iWidth/m_iHeight do not describe m_lpBuffer! m_iWidth=576,m_iHeight=200"));
}

}  // namespace
}  // namespace ostrel::test
