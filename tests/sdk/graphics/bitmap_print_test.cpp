/*
 * Sends pictures to a fake printer over a network port and compares the received bytes with frames
 * computed separately by the picture model. The ESC/POS calls (bit graph, direct BMP, download
 * image) and the CPCL graphic share the global m_lpBuffer, so the tests also check that it is null
 * after success and failure alike. Refused input is proved silent by sending a known marker
 * command afterwards and finding nothing in front of it. The BMP files are written to one scratch
 * path, which each test fills again before its own call.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "bmp_writer.h"
#include "fake_printer.h"
#include "ostrel.h"
#include "picture_model.h"
#include "scratch_path.h"
#include "test_log.h"

namespace ostrel::test {
namespace {

// Shared by the tests in this file, so a picture has to be written right before the call that
// reads it.
const std::string kPath = ostrel::test::scratchPath("picture.bmp");
// A command known to be sent in full, to show that nothing went before it.
const Bytes kMarker = {0x1C, 0x50, 0x05};

// Gives each test a fresh printer and an open port. TearDown also releases the picture, because
// m_lpBuffer is global and a buffer left by one test would otherwise be seen by the next.
class BitmapPrint : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(OpenPort(PORT_NET, printer_.address().c_str()), 0); }
    void TearDown() override {
        ClosePort();
        releasePicture();
    }
    // Sends the marker and returns everything the printer received up to and with it.
    Bytes receivedThroughMarker(std::size_t before) {
        // Flash picture 5 is sent as exactly the bytes of kMarker. With before = 0 a refused
        // command must leave those three bytes alone; a stray byte would arrive ahead of them and
        // break the comparison.
        EXPECT_EQ(POS_Output_PrintFlashBmp(5), 0);
        EXPECT_TRUE(printer_.waitForBytes(before + kMarker.size()));
        return printer_.received();
    }
    FakePrinter printer_;
};

// Mode 33 is 0x21 and the width 300 is 0x012C, sent low byte first as 0x2C 0x01. Five head bytes
// and 900 data bytes (300 columns of 3 bytes) give the 905 waited for.
TEST_F(BitmapPrint, BitGraph_SendsEscStarModeWidthAndData) {
    Bytes data(900);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(POS_Output_PrintBitGraph(33, 300, data.data(), 900), 0);
    ASSERT_TRUE(printer_.waitForBytes(905));
    EXPECT_EQ(printer_.received(), concat({{0x1B, 0x2A, 0x21, 0x2C, 0x01}, data}));
    EXPECT_TRUE(logHas("KVEXHWPrinter POS_Output_PrintBitGraph() begin..."));
    EXPECT_TRUE(logHas("KVEXHWPrinter POS_Output_PrintBitGraph() ready Kvex_serial_write(),gCmdBuf[]=0x1b,0x2a,"
                       "gCmdBufLen=905"));
    EXPECT_TRUE(logHas("KVEXHWPrinter POS_Output_PrintBitGraph() Kvex_serial_write() Success!"));
}

// The command buffer holds 1024 bytes: 5 for the head leave 1019 for data, and 1019 is 0x03FB.
// BitGraphRefused has the other side of this limit with 1020.
TEST_F(BitmapPrint, BitGraph_FullestCommandFitsTheBuffer) {
    Bytes data(1019, 0xA5);
    ASSERT_EQ(POS_Output_PrintBitGraph(0, 1019, data.data(), 1019), 0);
    ASSERT_TRUE(printer_.waitForBytes(1024));
    EXPECT_EQ(printer_.received(), concat({{0x1B, 0x2A, 0x00, 0xFB, 0x03}, data}));
}

struct BitGraphRefusal {
    const char *name;
    int m;
    int n;
    // Selects a null pointer for the call; the table cannot point at the test's own data, which
    // does not exist until the test runs.
    bool nullData;
    int len;
    int code;
    const char *logText;
};

void PrintTo(const BitGraphRefusal &c, std::ostream *os) { *os << c.name; }

class BitGraphRefused : public BitmapPrint, public testing::WithParamInterface<BitGraphRefusal> {};

TEST_P(BitGraphRefused, SendsNothingAndLogsWhy) {
    // Larger than the longest length in the table, so even a call that wrongly accepted its length
    // would read valid memory.
    Bytes data(2000, 0x11);
    const BitGraphRefusal &c = GetParam();
    EXPECT_EQ(POS_Output_PrintBitGraph(c.m, c.n, c.nullData ? nullptr : data.data(), c.len), c.code);
    EXPECT_EQ(receivedThroughMarker(0), kMarker);
    EXPECT_TRUE(logHas(c.logText)) << c.logText;
}

// Each case breaks one argument and keeps the others acceptable, so the code and log text belong
// to that check: -1 for the mode, -2 for width, length or data. The lambda at the end turns name
// into the test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitGraphRefused,
    testing::Values(
        BitGraphRefusal{"ModeTwo", 2, 8, false, 8, -1, "KVEXHWPrinter POS_Output_PrintBitGraph() m is invalid(0,1,32,33)! m=2"},
        BitGraphRefusal{"NegativeWidth", 0, -1, false, 8, -2, "KVEXHWPrinter POS_Output_PrintBitGraph() n<0! n=-1"},
        BitGraphRefusal{"DataPastTheBuffer", 1, 1020, false, 1020, -2,
                        "KVEXHWPrinter POS_Output_PrintBitGraph() len is invalid(0-1019)! len=1020"},
        BitGraphRefusal{"NegativeLength", 1, 8, false, -1, -2,
                        "KVEXHWPrinter POS_Output_PrintBitGraph() len is invalid(0-1019)! len=-1"},
        BitGraphRefusal{"NullData", 32, 8, true, 24, -2,
                        "KVEXHWPrinter POS_Output_PrintBitGraph() (data==NULL)! len=24"}),
    [](const testing::TestParamInfo<BitGraphRefusal> &p) { return std::string(p.param.name); });

TEST_F(BitmapPrint, BmpDirect_SendsTheRasterFrameAndReleasesTheBuffer) {
    ASSERT_EQ(POS_Output_PrintBmpDirect(oneBitBmp(100, 50, scattered).writeTo(kPath).c_str()), 0);
    const Bytes expected = expectedRasterFrame(100, 50, scattered);
    // A fixed number beside the model's result, so that a change in the model's frame size does
    // not go unnoticed.
    ASSERT_EQ(expected.size(), 1006u);
    ASSERT_TRUE(printer_.waitForBytes(expected.size()));
    EXPECT_EQ(printer_.received(), expected);
    EXPECT_EQ(m_lpBuffer, nullptr);
    EXPECT_TRUE(logHas("KVEXHWPrinter POS_Output_PrintBmpDirect() imagePath=" + kPath));
    EXPECT_TRUE(logHas("KVEXHWPrinter POS_Output_PrintBmpDirect() Kvex_serial_write() Success! "));
}

// The call returns -1 while the log carries the inner result -2. The older picture is dropped
// although the new one could not be loaded, so a caller cannot print a download image after a
// failed direct print without preparing it again.
TEST_F(BitmapPrint, BmpDirect_MissingFileReleasesAnEarlierDownloadImage) {
    ASSERT_GT(InitDownloadImage(oneBitBmp(16, 4, checkerboard).writeTo(kPath).c_str(), 1), 0);
    ASSERT_NE(m_lpBuffer, nullptr);
    EXPECT_EQ(POS_Output_PrintBmpDirect("/tmp/missing.bmp"), -1);
    EXPECT_EQ(m_lpBuffer, nullptr);
    EXPECT_TRUE(logHas("KVEXHWPrinter POS_Output_PrintBmpDirect() InitBmpFile() fail! ret=-2,imagePath=/tmp/missing.bmp"));
    // Also shows that InitDownloadImage only fills the buffer and sends nothing itself.
    EXPECT_EQ(receivedThroughMarker(0), kMarker);
}

// 2048 dots take 256 bytes a row. The file loads, but building the command yields length 0, which
// is reported as -2, apart from the -1 of a file that cannot be read.
TEST_F(BitmapPrint, BmpDirect_TooWideForARowRecordSendsNothing) {
    EXPECT_EQ(POS_Output_PrintBmpDirect(oneBitBmp(2048, 2, scattered).writeTo(kPath).c_str()), -2);
    EXPECT_EQ(m_lpBuffer, nullptr);
    EXPECT_TRUE(logHas("KVEXHWPrinter POS_Output_PrintBmpDirect() MakeCmdBuffer() fail! bufLen=0"));
    EXPECT_EQ(receivedThroughMarker(0), kMarker);
}

// Opening and closing the port first makes the send itself fail. bufLen=1006 in the log shows that
// the full frame had been built by then, so there was a buffer to release.
TEST(BitmapPrintClosedPort, BmpDirect_FailedSendStillReleasesTheBuffer) {
    FakePrinter printer;
    ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0);
    ASSERT_EQ(ClosePort(), 0);
    EXPECT_EQ(POS_Output_PrintBmpDirect(oneBitBmp(100, 50, scattered).writeTo(kPath).c_str()), -3);
    EXPECT_EQ(m_lpBuffer, nullptr);
    EXPECT_TRUE(logHas("KVEXHWPrinter POS_Output_PrintBmpDirect() Kvex_serial_write() fail! ret=-1,bufLen=1006"));
}

// InitDownloadImage leaves the data in m_lpBuffer and returns its length; the caller sends it and
// then releases it. The printer gets 657 bytes of image and 3 of the print command, 660 in all,
// and the 3 in both calls ties them together.
TEST_F(BitmapPrint, DownloadImage_SentAsRawDataThenPrintedByNumber) {
    const int length = InitDownloadImage(oneBitBmp(100, 50, scattered).writeTo(kPath).c_str(), 3);
    ASSERT_EQ(length, 657);
    ASSERT_EQ(POS_Output_PrintData(m_lpBuffer, length), 0);
    // Must come after PrintData, which reads from this buffer.
    releasePicture();
    ASSERT_EQ(POS_Output_PrintFlashBmp(3), 0);
    ASSERT_TRUE(printer_.waitForBytes(660));
    EXPECT_EQ(printer_.received(), concat({expectedDownloadImage(100, 50, scattered, 3), {0x1C, 0x50, 0x03}}));
}

// Adds nothing to the fixture; it only groups the CPCL tests under their own suite name.
class CpclGraphic : public BitmapPrint {};

// Rows are padded to 4 bytes as in the BMP: 100 dots become 128, or 16 bytes. The head has 15
// characters, the rows 16 x 50 = 800 bytes and the line end 2, which makes 817.
TEST_F(CpclGraphic, HundredByFifty_EgHeadRowsAndLineEnd) {
    oneBitBmp(100, 50, scattered).writeTo(kPath);
    ASSERT_EQ(CPCL_PrintBMP(0, 10, 20, kPath.c_str()), 0);
    const Bytes expected = expectedCpclGraphic("EG", 10, 20, 100, 50, scattered);
    ASSERT_EQ(expected.size(), 817u);
    ASSERT_TRUE(printer_.waitForBytes(817));
    const Bytes received = printer_.received();
    // Spells the head out as row bytes, height, x and y, so the order does not rest on the model
    // alone.
    EXPECT_EQ(std::string(received.begin(), received.begin() + 15), "EG 16 50 10 20 ");
    EXPECT_EQ(received, expected);
    EXPECT_EQ(m_lpBuffer, nullptr);
}

// 7 rather than 1, to show that the flag is tested for being nonzero; only the command word
// changes.
TEST_F(CpclGraphic, NonZeroFlag_UsesCg) {
    oneBitBmp(100, 50, scattered).writeTo(kPath);
    ASSERT_EQ(CPCL_PrintBMP(7, 0, 0, kPath.c_str()), 0);
    const Bytes expected = expectedCpclGraphic("CG", 0, 0, 100, 50, scattered);
    ASSERT_TRUE(printer_.waitForBytes(expected.size()));
    EXPECT_EQ(printer_.received(), expected);
}

TEST_F(CpclGraphic, LogsTheHeadersAndEveryByteOfTheCommand) {
    oneBitBmp(40, 2, scattered).writeTo(kPath);
    // Drops the lines logged while the port was opened, so the first text is the command's own.
    clearLog();
    ASSERT_EQ(CPCL_PrintBMP(0, 1, 2, kPath.c_str()), 0);
    const Bytes expected = expectedCpclGraphic("EG", 1, 2, 40, 2, scattered);
    ASSERT_TRUE(printer_.waitForBytes(expected.size()));
    const auto texts = logTexts();
    // Header fields, width and height are logged in hex, the lengths and offsets after them in
    // decimal: width=28 is 40 dots, bfSize=4e is 78, that is 62 + 16. cmdLen=11 is the length of
    // "EG 8 2 1 2 " with its closing space.
    const std::vector<std::string> head = {
        "CPCL bmp print begin!!!",
        "bmfh->bfType=424d,bmfh->bfSize=4e,bmfh->bfReserved1=0,bmfh->bfReserved2=0,bmfh->bfOffBits=3e",
        "bmf->biSize=28,bmf->biWidth=28,bmf->biHeight=2,bmf->biPlanes=1,bmf->biBitCount=1,bmf->biCompression=0,"
        "bmf->biSizeImage=10,bmf->biXPelsPerMeter=b13,bmf->biYPelsPerMeter=b13,bmf->biClrUsed=0,bmf->biClrImportant=0",
        "BITMAPFILEHEADER=14,BITMAPINFOHEADER=40,RGBQUAD=4",
        "width=28,height=2",
        "dataLen=16,bmfh.bfSize=4e,dataOffset=62",
        "iRealWidth=64,iRealWidthByte=8",
        "cmdLen=11"};
    // At least, not exactly: more lines may follow the bytes. The check also keeps the iterator
    // sums below within the vector.
    ASSERT_GE(texts.size(), head.size() + expected.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + head.size()), head);
    std::vector<std::string> perByte;
    for (std::uint8_t b : expected) {
        char text[4];
        // No leading zero is written, so the carriage return appears as D. Two digits and the
        // terminator fit into the four characters.
        std::snprintf(text, sizeof text, "%X", b);
        perByte.push_back(text);
    }
    EXPECT_EQ(std::vector<std::string>(texts.begin() + head.size(), texts.begin() + head.size() + perByte.size()),
              perByte);
}

TEST_F(CpclGraphic, EightBitPicture_IsReadAsOneBitRows) {
    BmpFile file = eightBitBmp(40, 3, checkerboard);
    file.writeTo(kPath);
    ASSERT_EQ(CPCL_PrintBMP(0, 0, 0, kPath.c_str()), 0);
    // 40 dots announce 8 bytes a row; three rows of 8 bytes are taken from the first
    // stored row of 40 bytes, bottom row first, inverted, with the fill from dot 40 white.
    Bytes rows;
    // Row 2 covers stored bytes 16 to 23 and goes out first, then 8 to 15, then 0 to 7.
    for (int row = 2; row >= 0; --row) {
        for (int i = 0; i < 8; ++i) {
            std::uint8_t b = static_cast<std::uint8_t>(~file.rows[static_cast<std::size_t>(row * 8 + i)]);
            // Five bytes hold the 40 dots; bytes 5 to 7 lie past the edge. They are cleared after
            // the inversion, because clearing them before it would turn them into 0xFF, which
            // prints black.
            if (i >= 5) b = 0;
            rows.push_back(b);
        }
    }
    const Bytes expected = concat({bytesOf("EG 8 3 0 0 "), rows, {'\r', '\n'}});
    ASSERT_TRUE(printer_.waitForBytes(expected.size()));
    EXPECT_EQ(printer_.received(), expected);
}

struct LayoutCase {
    const char *name;
    // Alters the standard 100 x 50 picture in place before it is written; the expected output
    // stays the same for each case.
    std::function<void(BmpFile &)> change;
};

void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

class CpclGraphicLayout : public BitmapPrint, public testing::WithParamInterface<LayoutCase> {};

// The head announces height x row bytes: exactly that much follows, read from bfOffBits,
// whatever bfSize claims.
TEST_P(CpclGraphicLayout, SendsExactlyTheAnnouncedRowsFromTheRowsOffset) {
    BmpFile file = oneBitBmp(100, 50, scattered);
    GetParam().change(file);
    file.writeTo(kPath);
    ASSERT_EQ(CPCL_PrintBMP(0, 10, 20, kPath.c_str()), 0);
    const Bytes expected = expectedCpclGraphic("EG", 10, 20, 100, 50, scattered);
    ASSERT_TRUE(printer_.waitForBytes(expected.size()));
    // The marker follows directly on the last row, so surplus bytes from the file would show up
    // between the two.
    EXPECT_EQ(receivedThroughMarker(expected.size()), concat({expected, kMarker}));
}

// The first two changes move the rows: 124 is the usual 40 header bytes plus 84 extra, and 64
// bytes of colour table are 16 entries of 4. They call recomputeSizes() so that the header
// matches. The bfSize cases leave it out, since it would replace the false value; the last one
// also appends 200 bytes that must not be sent.
INSTANTIATE_TEST_SUITE_P(
    Files, CpclGraphicLayout,
    testing::Values(LayoutCase{"StandardLayout", [](BmpFile &) {}},
                    LayoutCase{"LongerInfoHeader",
                               [](BmpFile &f) {
                                   f.header.biSize = 124;
                                   f.extraInfo.assign(84, 0x5A);
                                   recomputeSizes(f);
                               }},
                    LayoutCase{"BiggerColourTable",
                               [](BmpFile &f) {
                                   f.colourTable.resize(64, 0x33);
                                   recomputeSizes(f);
                               }},
                    LayoutCase{"BfSizeTooSmall", [](BmpFile &f) { f.header.bfSize = 62; }},
                    LayoutCase{"BfSizeNegative", [](BmpFile &f) { f.header.bfSize = -5; }},
                    LayoutCase{"BfSizeTooLarge",
                               [](BmpFile &f) {
                                   f.header.bfSize = 100000;
                                   f.rows.resize(f.rows.size() + 200, 0x77);
                               }}),
    [](const testing::TestParamInfo<LayoutCase> &p) { return std::string(p.param.name); });

struct CpclRefusal {
    const char *name;
    int x;
    int y;
    // Runs inside the test, not when the table is built: the cases write to the same path, and
    // files made in advance would overwrite one another.
    std::function<std::string()> makePath;
};

void PrintTo(const CpclRefusal &c, std::ostream *os) { *os << c.name; }

class CpclGraphicRefused : public BitmapPrint, public testing::WithParamInterface<CpclRefusal> {};

// The causes share the code -1, so only the marker shows that a refusal came before the head was
// sent. A head without its rows would leave the printer taking later commands for picture data.
TEST_P(CpclGraphicRefused, ReturnsMinusOneAndSendsNothing) {
    const std::string path = GetParam().makePath();
    EXPECT_EQ(CPCL_PrintBMP(0, GetParam().x, GetParam().y, path.empty() ? nullptr : path.c_str()), -1);
    EXPECT_EQ(receivedThroughMarker(0), kMarker);
}

// Returns a new object on each call, so a case can spoil its copy without touching the others. The
// file is 62 + 800 = 862 bytes long.
BmpFile standard() { return oneBitBmp(100, 50, scattered); }

// Keeps the first bytes of the 862-byte file; keep has to be smaller than that, as resize() would
// pad with zeros beyond it.
std::string cutAt(std::size_t keep) {
    Bytes bytes = standard().bytes();
    bytes.resize(keep);
    std::FILE *out = std::fopen(kPath.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return kPath;
}

// Changes the height alone; the rows and the other sizes remain those of 50 rows.
std::string withHeight(int height) {
    BmpFile f = standard();
    f.header.biHeight = height;
    return f.writeTo(kPath);
}

// The cuts fall inside the 14-byte file header (9), inside the info header that ends at byte 54
// (40), and one byte short of the 800 row bytes (62 + 799). HugeHeight times 16 bytes a row
// exceeds 32 bits, so the limit on the height has to come before such a product. A negative height
// means top-down rows in BMP and is refused, not flipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, CpclGraphicRefused,
    testing::Values(CpclRefusal{"NegativeX", -1, 0, [] { return standard().writeTo(kPath); }},
                    CpclRefusal{"NegativeY", 0, -1, [] { return standard().writeTo(kPath); }},
                    CpclRefusal{"NullPath", 0, 0, [] { return std::string(); }},
                    CpclRefusal{"MissingFile", 0, 0, [] { return std::string("/tmp/missing.bmp"); }},
                    CpclRefusal{"NotBm",
                                0, 0,
                                [] {
                                    BmpFile f = standard();
                                    f.header.type[0] = 'M';
                                    return f.writeTo(kPath);
                                }},
                    CpclRefusal{"CutInFileHeader", 0, 0, [] { return cutAt(9); }},
                    CpclRefusal{"CutInInfoHeader", 0, 0, [] { return cutAt(40); }},
                    CpclRefusal{"CutInRows", 0, 0, [] { return cutAt(62 + 799); }},
                    CpclRefusal{"ZeroHeight", 0, 0, [] { return withHeight(0); }},
                    CpclRefusal{"TopDown", 0, 0, [] { return withHeight(-50); }},
                    CpclRefusal{"HugeHeight", 0, 0, [] { return withHeight(0x7FFFFFFF); }},
                    CpclRefusal{"RowsOffsetNegative", 0, 0,
                                [] {
                                    BmpFile f = standard();
                                    f.header.bfOffBits = -62;
                                    return f.writeTo(kPath);
                                }},
                    CpclRefusal{"RowsOffsetPastTheEnd", 0, 0,
                                [] {
                                    BmpFile f = standard();
                                    f.header.bfOffBits = 5000;
                                    return f.writeTo(kPath);
                                }}),
    [](const testing::TestParamInfo<CpclRefusal> &p) { return std::string(p.param.name); });

// The coordinates are checked before the first log line and before the path is used, so the file
// need not exist.
TEST(CpclGraphicLog, NegativeXReturnsBeforeOpeningTheFile) {
    clearLog();
    EXPECT_EQ(CPCL_PrintBMP(0, -1, 0, "/tmp/whatever.bmp"), -1);
    EXPECT_FALSE(logHas("CPCL bmp print begin!!!"));
}

// With no port open the send would give -1 too; the log line is what proves that the height was
// the reason.
TEST(CpclGraphicLog, UnusableSizeIsLogged) {
    withHeight(-50);
    EXPECT_EQ(CPCL_PrintBMP(0, 0, 0, kPath.c_str()), -1);
    EXPECT_TRUE(logHas("CPCL_PrintBMP() width or height outside 1..65535! biWidth=100,biHeight=-50"));
}

// Picture and arguments are valid here, so -1 comes from the send. Callers cannot tell the two
// kinds of failure apart by the code.
TEST(CpclGraphicLog, NoPortOpen_FailsTheSend) {
    standard().writeTo(kPath);
    EXPECT_EQ(CPCL_PrintBMP(0, 0, 0, kPath.c_str()), -1);
}

}  // namespace
}  // namespace ostrel::test
