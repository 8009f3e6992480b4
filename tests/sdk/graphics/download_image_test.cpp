/*
 * Builds the printer's download image from one-bit BMPs, once from a file and once from memory,
 * and compares the bytes with the expected ones. Both functions leave the result in m_lpBuffer and
 * return its length, or a negative code on failure. That length is the sole measure of the buffer,
 * so tests assert it before built() copies the bytes out. The fixture releases the picture after
 * each test, because the buffer is global.
 */
#include <string>

#include <gtest/gtest.h>

#include "bmp_writer.h"
#include "ostrel.h"
#include "picture_model.h"
#include "scratch_path.h"
#include "test_log.h"

namespace ostrel::test {
namespace {

const std::string kPath = ostrel::test::scratchPath("picture.bmp");

class DownloadImage : public testing::Test {
protected:
    void TearDown() override { releasePicture(); }
    // Copies the first length bytes of the global buffer; length must be the positive result of
    // the latest build.
    static Bytes built(int length) { return Bytes(m_lpBuffer, m_lpBuffer + length); }
};

// The length is 7 header bytes plus 50 rows of 13. In the header 03 is the image number, 0D 00 the
// 13 bytes per row and 32 00 the 50 rows, low byte first. File rows are 16 bytes long, so their 3
// padding bytes must be dropped.
TEST_F(DownloadImage, HundredByFifty_HeaderRowsAndMaskedLastBytes) {
    const int length = InitDownloadImage(oneBitBmp(100, 50, allBlack).writeTo(kPath).c_str(), 3);
    ASSERT_EQ(length, 657);
    const Bytes image = built(length);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 7), (Bytes{0x1B, 0xFE, 0x03, 0x0D, 0x00, 0x32, 0x00}));
    for (int row = 0; row < 50; ++row) {
        for (int i = 0; i < 12; ++i) EXPECT_EQ(image[7 + row * 13 + i], 0xFF);
        EXPECT_EQ(image[7 + row * 13 + 12], 0xF0) << row;  // dots 96..99 black, 100..103 cleared
    }
    EXPECT_EQ(m_iWidth, 100);
    EXPECT_EQ(m_iHeight, 50);
    EXPECT_TRUE(logHas("kvexGraphic InitDownloadImage() rb fopen() OK! path=" + kPath));
    EXPECT_TRUE(logHas("kvexGraphic InitDownloadImage() ValidBMP() OK! iLength=800,dataOffset=0"));
    EXPECT_TRUE(logHas(
        "kvexGraphic InitDownloadImage() BmpHeight=50,width=16,BmpHeight*width=800,realbyte=13,length=657,pianpixel=04"));
    EXPECT_TRUE(logHas("kvexGraphic InitDownloadImage() lpBuffer fread() OK! BmpHeight*width=800"));
    EXPECT_TRUE(logHas("kvexGraphic InitDownloadImage() strdata OK! j=50,i=13"));
    EXPECT_TRUE(logHas("kvexGraphic InitDownloadImage() end. length=657"));
}

struct SizeCase {
    int width;
    int height;
};

void PrintTo(const SizeCase &c, std::ostream *os) { *os << c.width << "x" << c.height; }

class DownloadImageDots : public DownloadImage, public testing::WithParamInterface<SizeCase> {};

// Filler stored as 0 (black) in the file must not reach the printer as black.
TEST_P(DownloadImageDots, FileAndMemoryGiveEveryDotAndClearTheFill) {
    const auto [width, height] = GetParam();
    // The last argument makes the builder store the filler bits as 0, the case in which uncleared
    // filler would show.
    const BmpFile file = oneBitBmp(width, height, scattered, 0);
    const Bytes expected = expectedDownloadImage(width, height, scattered, 7);

    const int fromFile = InitDownloadImage(file.writeTo(kPath).c_str(), 7);
    ASSERT_EQ(fromFile, static_cast<int>(expected.size()));
    EXPECT_EQ(built(fromFile), expected);
    EXPECT_EQ(m_iWidth, width);
    releasePicture();

    const Bytes bytes = file.bytes();
    const int fromMemory = InitUserBMPDownloadImage(bytes.data(), 7);
    ASSERT_EQ(fromMemory, static_cast<int>(expected.size()));
    EXPECT_EQ(built(fromMemory), expected);
    EXPECT_EQ(m_iWidth, width);
}

// Widths 1 to 8 cover each count of used bits in the last byte. 64 dots need no padding in the
// file, and 260 rows need the high byte of the row count, as 260 is 256 + 4.
INSTANTIATE_TEST_SUITE_P(EveryPadding, DownloadImageDots,
                         testing::Values(SizeCase{8, 3}, SizeCase{1, 2}, SizeCase{2, 2}, SizeCase{3, 2},
                                         SizeCase{4, 2}, SizeCase{5, 2}, SizeCase{6, 2}, SizeCase{7, 2},
                                         SizeCase{9, 4}, SizeCase{40, 5}, SizeCase{64, 6}, SizeCase{100, 50},
                                         SizeCase{300, 260}),
                         [](const testing::TestParamInfo<SizeCase> &p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

// 300 is 256 + 44, so 44 is what remains in the header's single byte.
TEST_F(DownloadImage, ImageNumberIsSentAsItsLowEightBits) {
    ASSERT_GT(InitDownloadImage(oneBitBmp(8, 1, allBlack).writeTo(kPath).c_str(), 300), 0);
    EXPECT_EQ(m_lpBuffer[2], 44);
}

// Here the logged dataOffset is 62, as the rows are copied from inside the caller's memory; the
// file variant logs 0.
TEST_F(DownloadImage, MemoryVariant_LogsTheCopiedRows) {
    const Bytes bytes = oneBitBmp(100, 50, scattered).bytes();
    ASSERT_EQ(InitUserBMPDownloadImage(bytes.data(), 1), 657);
    EXPECT_TRUE(logHas("kvexGraphic InitUserBMPDownloadImage() ValidUserBMP() OK! iLength=800,dataOffset=62"));
    EXPECT_TRUE(logHas("kvexGraphic InitUserBMPDownloadImage() lpBuffer memcpy OK! dataOffset=62,BmpHeight=50,"
                       "width=16,BmpHeight*width=800"));
}

// The codes follow the steps: null path, open, header check, reading the rows. The local array
// stands for a picture built earlier, and a failed call must neither replace nor free it.
TEST_F(DownloadImage, FileFailures_GiveTheirCodesAndKeepTheBuffer) {
    unsigned char earlier[1] = {9};
    m_lpBuffer = earlier;
    EXPECT_EQ(InitDownloadImage(nullptr, 1), -1);
    EXPECT_TRUE(logHas("kvexGraphic InitDownloadImage() path=NULL!"));
    EXPECT_EQ(InitDownloadImage("/tmp/missing.bmp", 1), -2);
    EXPECT_TRUE(logHas("kvexGraphic InitDownloadImage() rb fopen() fail! hFile==NULL path=/tmp/missing.bmp"));
    EXPECT_EQ(InitDownloadImage(twentyFourBitBmp(8, 8, checkerboard).writeTo(kPath).c_str(), 1), -3);
    EXPECT_TRUE(logHas("kvexGraphic InitDownloadImage() ValidBMP() fail! iLength=-2"));
    BmpFile shortRows = oneBitBmp(100, 50, scattered);
    // The header still asks for 800 bytes of rows, so one byte less makes the read fall short.
    shortRows.rows.resize(799);
    EXPECT_EQ(InitDownloadImage(shortRows.writeTo(kPath).c_str(), 1), -4);
    EXPECT_TRUE(logHas("kvexGraphic InitDownloadImage() fread() fail! BmpHeight*width=800,ret=799"));
    EXPECT_EQ(m_lpBuffer, earlier);
    // Takes the local array's address out of the global before TearDown() calls releasePicture().
    m_lpBuffer = nullptr;
}

// With no file to open, a failed header check is -2 here, not -3.
TEST_F(DownloadImage, MemoryFailures_GiveTheirCodes) {
    EXPECT_EQ(InitUserBMPDownloadImage(nullptr, 1), -1);
    EXPECT_TRUE(logHas("kvexGraphic InitUserBMPDownloadImage() path=NULL!"));
    BmpFile topDown = oneBitBmp(8, 8, checkerboard);
    topDown.header.biHeight = -8;
    const Bytes bytes = topDown.bytes();
    EXPECT_EQ(InitUserBMPDownloadImage(bytes.data(), 1), -2);
    EXPECT_TRUE(logHas("kvexGraphic InitUserBMPDownloadImage() ValidUserBMP() fail! iLength=-2"));
    EXPECT_EQ(m_lpBuffer, nullptr);
}

}  // namespace
}  // namespace ostrel::test
