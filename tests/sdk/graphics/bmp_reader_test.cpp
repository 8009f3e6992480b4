/*
 * Feeds BMP headers to four readers, two working from a file and two from memory, and checks their
 * results, the size left in m_iWidth and m_iHeight, and the log lines. A test builds a small
 * picture, often changes header fields afterwards, and turns it into bytes. readAll() passes those
 * bytes to the four readers in a fixed order and gathers one ReaderResults; other tests call a
 * single reader to look at its offset or stream position. The size globals and the scratch file
 * are shared, so tests first set the globals to known values where a refusal must leave them
 * alone.
 */
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "bmp_writer.h"
#include "ostrel.h"
#include "picture_model.h"
#include "scratch_path.h"
#include "test_log.h"

namespace ostrel::test {
namespace {

// One path serves all tests that need a real file, so each writes its own content first and none
// may rely on what an earlier test left there.
const std::string kPath = ostrel::test::scratchPath("picture.bmp");

// The results the four readers give for one file, in the order ValidBMP, ValidUserBMP,
// GetValidBMPFileSize, GetUserDownLoadBMPSize.
struct ReaderResults {
    int validBmp;
    int validUserBmp;
    int fileSize;
    int userSize;
};

// Sends the same bytes through both routes: written to kPath for ValidBMP and GetValidBMPFileSize,
// straight from memory for the other two. The size globals are not reset between the four calls,
// so afterwards they tell what the group left, not which reader set them.
ReaderResults readAll(const Bytes &bytes) {
    std::FILE *stream = std::fopen(kPath.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    // The file must be closed before it is opened again for reading, since buffered bytes may
    // reach it only at this point.
    std::fclose(stream);
    ReaderResults r{};
    stream = std::fopen(kPath.c_str(), "rb");
    r.validBmp = ValidBMP(stream);
    std::fclose(stream);
    // The memory readers are promised the whole headers; give them at least 54 bytes.
    Bytes padded = bytes;
    // 54 is the 14-byte file header plus the 40-byte info header. A picture cut to 22 bytes gains
    // 32 zero bytes here, while the file readers still see the short file.
    if (padded.size() < 54) padded.resize(54, 0);
    int offset = -1;
    r.validUserBmp = ValidUserBMP(padded.data(), &offset);
    r.fileSize = GetValidBMPFileSize(kPath.c_str());
    r.userSize = GetUserDownLoadBMPSize(padded.data());
    return r;
}

// A row of 100 one-bit dots needs 13 bytes and is padded to 16, a multiple of four, so 50 rows
// give the 800 expected here. The file size is 62 + 800 = 862, logged as 35e.
TEST(BmpReader, StandardPicture_ValidatesToRasterLengthAndSetsSize) {
    oneBitBmp(100, 50, scattered).writeTo(kPath);
    std::FILE *stream = std::fopen(kPath.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ValidBMP(stream), 800);
    // ValidBMP() leaves the stream at the first stored row, so a caller can read the rows without
    // seeking: 14 + 40 bytes of headers and two 4-byte colour entries make 62.
    EXPECT_EQ(std::ftell(stream), 62);
    std::fclose(stream);
    EXPECT_EQ(m_iWidth, 100);
    EXPECT_EQ(m_iHeight, 50);

    EXPECT_TRUE(logHas("kvexGraphic ValidBMP() begin..."));
    // The header fields are logged in hexadecimal (3e is 62, 64 is 100), whereas the lengths and
    // sides in the summary line further down are decimal.
    EXPECT_TRUE(logHas("pbfh->bfType=424d,pbfh->bfSize=35e,pbfh->bfReserved1=0,pbfh->bfReserved2=0,pbfh->bfOffBits=3e"));
    EXPECT_TRUE(logHas("BITMAPFILEHEADER=14,BITMAPINFOHEADER=40,RGBQUAD=4"));
    EXPECT_TRUE(logHas("pbih->biSize=28,pbih->biWidth=64,pbih->biHeight=32,pbih->biPlanes=1,pbih->biBitCount=1,"
                       "pbih->biCompression=0,pbih->biSizeImage=320,pbih->biXPelsPerMeter=b13,"
                       "pbih->biYPelsPerMeter=b13,pbih->biClrUsed=0,pbih->biClrImportant=0"));
    EXPECT_TRUE(logHas("kvexGraphic ValidBMP() dataOffset=3e,dataLen=800,m_iWidth=100,m_iHeight=50"));
    EXPECT_TRUE(logHas("kvexGraphic ValidBMP() finished."));
}

TEST(BmpReader, MemoryPicture_SetsTheSameSizeAsTheFileAndGivesTheRowsOffset) {
    const Bytes bytes = oneBitBmp(40, 7, checkerboard).bytes();
    int offset = 0;
    // 40 dots fill 5 bytes, padded to 8 in the file, hence 7 rows of 8 bytes.
    EXPECT_EQ(ValidUserBMP(bytes.data(), &offset), 7 * 8);
    EXPECT_EQ(offset, 62);
    EXPECT_EQ(m_iWidth, 40);
    EXPECT_EQ(m_iHeight, 7);
    EXPECT_TRUE(logHas("kvexGraphic ValidUserBMP() *dataOffset=3e,dataLen=56,m_iWidth=40,m_iHeight=7"));

    // Clears the size that ValidUserBMP() has just set, so that the checks after readAll() cannot
    // pass on the old values.
    m_iWidth = m_iHeight = 0;
    ReaderResults r = readAll(bytes);
    EXPECT_EQ(r.validBmp, 56);
    EXPECT_EQ(m_iWidth, 40);
    EXPECT_EQ(m_iHeight, 7);
    EXPECT_EQ(r.validUserBmp, 56);
    EXPECT_EQ(r.fileSize, 56);
    EXPECT_EQ(r.userSize, 56);
    EXPECT_TRUE(logHas("kvexGraphic GetValidBMPFileSize() rb fopen() OK! szFile=" + kPath));
    EXPECT_TRUE(logHas("kvexGraphic GetValidBMPFileSize() finished."));
    EXPECT_TRUE(logHas("kvexGraphic ValidUserDownLoadBMP() begin..."));
    EXPECT_TRUE(logHas("kvexGraphic ValidUserDownLoadBMP() finished."));
}

// One unusable picture with the result wanted from each reader. The file is held as a function, so
// its bytes are built when the test runs and not when the table is set up.
struct RefusalCase {
    const char *what;
    std::function<Bytes()> file;
    ReaderResults expected;
    const char *logText;  // one line the refusal writes (tag included)
};

// googletest finds this overload by argument type and prints the description instead of the raw
// bytes of the struct.
void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.what; }

// Test names may hold just letters, digits and underscores, so the spaces are dropped: "starts
// with BA" becomes startswithBA. Descriptions must therefore still differ once their spaces are
// gone.
std::string refusalName(const testing::TestParamInfo<RefusalCase> &info) {
    std::string name;
    for (const char *c = info.param.what; *c != '\0'; ++c) {
        // The cast matters because isalnum() is undefined for negative values, which a plain char
        // can hold.
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    }
    return name;
}

class BmpReaderRefusal : public testing::TestWithParam<RefusalCase> {};

// 1234 and 5678 are sides that no picture in the table has, so finding them afterwards shows that
// none of the four readers stored a size before refusing.
TEST_P(BmpReaderRefusal, EachReaderGivesItsCodeAndKeepsTheSize) {
    m_iWidth = 1234;
    m_iHeight = 5678;
    ReaderResults r = readAll(GetParam().file());
    EXPECT_EQ(r.validBmp, GetParam().expected.validBmp);
    EXPECT_EQ(r.validUserBmp, GetParam().expected.validUserBmp);
    EXPECT_EQ(r.fileSize, GetParam().expected.fileSize);
    EXPECT_EQ(r.userSize, GetParam().expected.userSize);
    EXPECT_EQ(m_iWidth, 1234);
    EXPECT_EQ(m_iHeight, 5678);
    EXPECT_TRUE(logHas(GetParam().logText)) << GetParam().logText;
}

// Replaces the two signature bytes and leaves the rest of a valid 16x2 picture, so the signature
// alone can cause the refusal.
Bytes withType(char first, char second) {
    BmpFile file = oneBitBmp(16, 2, checkerboard);
    file.header.type[0] = static_cast<std::uint8_t>(first);
    file.header.type[1] = static_cast<std::uint8_t>(second);
    return file.bytes();
}

// Changes the sides in the header only. The rows and bfSize stay those of the 8x1 picture, which
// lets a huge size be declared without storing it.
Bytes withSize(int width, int height) {
    BmpFile file = oneBitBmp(8, 1, checkerboard);
    file.header.biWidth = width;
    file.header.biHeight = height;
    return file.bytes();
}

// GetValidBMPFileSize() uses -1 for a file it cannot open, so its codes sit one lower: -2 for a
// wrong signature where the others give -1, and -3 for an unusable format where they give -2. The
// sides are tried at 0, below 0 and at 65536, one past the bound, and at the extremes of int. The
// log texts take turns among the readers, so each reader's wording is checked somewhere in the
// table.
INSTANTIATE_TEST_SUITE_P(
    NotUsablePictures, BmpReaderRefusal,
    testing::Values(
        RefusalCase{"starts with BA", [] { return withType('B', 'A'); }, {-1, -1, -2, -1},
                    "kvexGraphic ValidBMP() 格式不正确,不是BM开头，szBuff[0]=42,szBuff[1]=41,bfType=0,bfSize=0"},
        RefusalCase{"starts with MB", [] { return withType('M', 'B'); }, {-1, -1, -2, -1},
                    "kvexGraphic GetValidBMPFileSize() 格式不正确,不是BM开头，szBuff[0]=4d,szBuff[1]=42"},
        RefusalCase{"8 bits per pixel", [] { return eightBitBmp(10, 4, checkerboard).bytes(); }, {-2, -2, -3, -2},
                    "kvexGraphic ValidBMP() 位深非1位，pbih->biBitCount=8,ret=40,sizeof(BITMAPINFOHEADER)=40"},
        RefusalCase{"24 bits per pixel", [] { return twentyFourBitBmp(10, 4, checkerboard).bytes(); },
                    {-2, -2, -3, -2}, "kvexGraphic ValidUserBMP() 位深非1位，pbih->biBitCount=24"},
        RefusalCase{"zero width", [] { return withSize(0, 1); }, {-2, -2, -3, -2},
                    "kvexGraphic ValidBMP() width or height outside 1..65535! biWidth=0,biHeight=1"},
        RefusalCase{"zero height", [] { return withSize(8, 0); }, {-2, -2, -3, -2},
                    "kvexGraphic ValidUserBMP() width or height outside 1..65535! biWidth=8,biHeight=0"},
        RefusalCase{"stored top-down", [] { return withSize(8, -1); }, {-2, -2, -3, -2},
                    "kvexGraphic GetValidBMPFileSize() width or height outside 1..65535! biWidth=8,biHeight=-1"},
        RefusalCase{"negative width", [] { return withSize(-32, 1); }, {-2, -2, -3, -2},
                    "kvexGraphic ValidUserDownLoadBMP() width or height outside 1..65535! biWidth=-32,biHeight=1"},
        RefusalCase{"width past the bound", [] { return withSize(65536, 1); }, {-2, -2, -3, -2},
                    "kvexGraphic ValidBMP() width or height outside 1..65535! biWidth=65536,biHeight=1"},
        RefusalCase{"height past the bound", [] { return withSize(1, 65536); }, {-2, -2, -3, -2},
                    "kvexGraphic ValidBMP() width or height outside 1..65535! biWidth=1,biHeight=65536"},
        RefusalCase{"sizes that overflow an int", [] { return withSize(0x7FFFFFFF, 0x7FFFFFFF); }, {-2, -2, -3, -2},
                    "kvexGraphic ValidBMP() width or height outside 1..65535! biWidth=2147483647,biHeight=2147483647"},
        RefusalCase{"most negative height", [] { return withSize(8, INT32_MIN); }, {-2, -2, -3, -2},
                    "kvexGraphic ValidBMP() width or height outside 1..65535! biWidth=8,biHeight=-2147483648"}),
    refusalName);

// keep is how many leading bytes of a valid file remain. Memory readers have no column, as they
// are given no length and cannot notice a cut.
struct CutCase {
    std::size_t keep;
    int validBmp;
    int fileSize;
    const char *logText;
};

void PrintTo(const CutCase &c, std::ostream *os) { *os << c.keep << " bytes"; }

class BmpReaderCutFile : public testing::TestWithParam<CutCase> {};

// The picture is 100 wide, so m_iWidth still being 1 at the end shows that neither file reader
// stored a size from a header it could not read in full.
TEST_P(BmpReaderCutFile, FileReadersReportTheHeaderCutShort) {
    Bytes bytes = oneBitBmp(100, 50, scattered).bytes();
    bytes.resize(GetParam().keep);
    std::FILE *out = std::fopen(kPath.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    m_iWidth = 1;
    std::FILE *in = std::fopen(kPath.c_str(), "rb");
    EXPECT_EQ(ValidBMP(in), GetParam().validBmp);
    std::fclose(in);
    EXPECT_EQ(GetValidBMPFileSize(kPath.c_str()), GetParam().fileSize);
    EXPECT_EQ(m_iWidth, 1);
    EXPECT_TRUE(logHas(GetParam().logText)) << GetParam().logText;
}

// The cuts lie on both sides of byte 14, where the info header starts. Below it the file header is
// short (-5) and ret equals keep; from 14 on the info header is short (-4) and ret is keep - 14,
// so 30 gives 16 and 53 gives 39.
INSTANTIATE_TEST_SUITE_P(InsideEachHeader, BmpReaderCutFile,
                         testing::Values(CutCase{0, -5, -5, "kvexGraphic ValidBMP() BITMAPFILEHEADER fread() fail! ret=0"},
                                         CutCase{10, -5, -5, "kvexGraphic ValidBMP() BITMAPFILEHEADER fread() fail! ret=10"},
                                         CutCase{13, -5, -5, "kvexGraphic GetValidBMPFileSize() BITMAPFILEHEADER fread() fail! ret=13"},
                                         CutCase{14, -4, -4, "kvexGraphic ValidBMP() BITMAPINFOHEADER fread() fail! ret=0"},
                                         CutCase{30, -4, -4, "kvexGraphic ValidBMP() BITMAPINFOHEADER fread() fail! ret=16"},
                                         CutCase{53, -4, -4, "kvexGraphic GetValidBMPFileSize() BITMAPINFOHEADER fread() fail! ret=39"}),
                         [](const testing::TestParamInfo<CutCase> &cut) {
                             return "Keep" + std::to_string(cut.param.keep) + "Bytes";
                         });

TEST(BmpReader, InfoHeaderCutShort_IsStillLoggedWithTheBytesThatArrived) {
    Bytes bytes = oneBitBmp(100, 50, scattered).bytes();
    bytes.resize(14 + 8);  // biSize and biWidth only
    readAll(bytes);
    EXPECT_TRUE(logHas("pbih->biSize=28,pbih->biWidth=64,pbih->biHeight=0,pbih->biPlanes=0,pbih->biBitCount=0,"
                       "pbih->biCompression=0,pbih->biSizeImage=0,pbih->biXPelsPerMeter=0,"
                       "pbih->biYPelsPerMeter=0,pbih->biClrUsed=0,pbih->biClrImportant=0"));
}

// The length is bfSize less 62 whatever the sides say: 62 gives 0 and 1000 gives 938. A negative
// length is passed on as it is, so -52 comes from 10 - 62 and is no refusal code. INT32_MIN - 62
// would not fit an int; the expected value is INT32_MIN, not a wrapped positive number.
TEST(BmpReader, RasterLengthComesFromBfSizeAlone) {
    struct Case {
        std::int32_t bfSize;
        int expected;
    };
    for (Case c : {Case{62, 0}, Case{10, -52}, Case{1000, 938}, Case{INT32_MIN, INT32_MIN}}) {
        BmpFile file = oneBitBmp(100, 50, scattered);
        file.header.bfSize = c.bfSize;
        ReaderResults r = readAll(file.bytes());
        EXPECT_EQ(r.validBmp, c.expected) << c.bfSize;
        EXPECT_EQ(r.validUserBmp, c.expected) << c.bfSize;
        EXPECT_EQ(r.fileSize, c.expected) << c.bfSize;
        EXPECT_EQ(r.userSize, c.expected) << c.bfSize;
    }
}

// A compression value of 1 changes no result: the four readers still return the 800 of the plain
// 100x50 picture.
TEST(BmpReader, CompressionFieldIsNotChecked) {
    BmpFile file = oneBitBmp(100, 50, scattered);
    file.header.biCompression = 1;
    ReaderResults r = readAll(file.bytes());
    EXPECT_EQ(r.validBmp, 800);
    EXPECT_EQ(r.validUserBmp, 800);
    EXPECT_EQ(r.fileSize, 800);
    EXPECT_EQ(r.userSize, 800);
}

// 65535 is the last side inside the bound. The result stays small because it follows bfSize, not
// the declared sides.
TEST(BmpReader, LargestAcceptedSides_Validate) {
    ReaderResults r = readAll(withSize(65535, 65535));
    EXPECT_EQ(r.validBmp, 4);  // bfSize - 62 of the file, whose one stored row is 4 bytes
    EXPECT_EQ(r.fileSize, 4);
    EXPECT_EQ(m_iWidth, 65535);
    EXPECT_EQ(m_iHeight, 65535);
}

// An offset of -1 lies before the start of the file, so fseek() fails. By then the header has been
// accepted, which is why the size is already 24x3 although the result is negative.
TEST(BmpReader, SeekToRowsFails_GivesMinus3WithTheSizeAlreadySet) {
    BmpFile file = oneBitBmp(24, 3, checkerboard);
    file.header.bfOffBits = -1;
    file.writeTo(kPath);
    std::FILE *in = std::fopen(kPath.c_str(), "rb");
    EXPECT_EQ(ValidBMP(in), -3);
    std::fclose(in);
    EXPECT_EQ(m_iWidth, 24);
    EXPECT_EQ(m_iHeight, 3);
    EXPECT_TRUE(logHas("kvexGraphic ValidBMP() fseek() fail! dataOffset=-1"));
}

// Unlike ValidBMP(), the memory reader checks the offset before it stores the size, so m_iWidth
// stays 0. The caller's offset is overwritten with -100 all the same, so it may be used only after
// a result that is not a refusal.
TEST(BmpReader, MemoryPictureWithNegativeRowsOffset_IsRefused) {
    BmpFile file = oneBitBmp(24, 3, checkerboard);
    file.header.bfOffBits = -100;
    const Bytes bytes = file.bytes();
    int offset = 7;
    m_iWidth = 0;
    EXPECT_EQ(ValidUserBMP(bytes.data(), &offset), -2);
    EXPECT_EQ(offset, -100);
    EXPECT_EQ(m_iWidth, 0);
    EXPECT_TRUE(logHas("kvexGraphic ValidUserBMP() dataOffset<0! dataOffset=-100"));
}

// Pins the order inside ValidUserBMP(): signature, then the offset is handed out, then depth and
// sides. A -1 leaves the caller's 7 in place, while a -2 has already replaced it.
TEST(BmpReader, MemoryReader_GivesTheRowsOffsetOnceTheSignatureIsFound) {
    struct Case {
        const char *what;
        Bytes bytes;
        int result;
        int offset;  // what the second argument holds afterwards; 7 is the caller's own value
    };
    BmpFile eightBit = eightBitBmp(10, 4, checkerboard);
    BmpFile tooWide = oneBitBmp(8, 1, checkerboard);
    tooWide.header.biWidth = 65536;
    const Case cases[] = {
        {"not a BMP", withType('B', 'A'), -1, 7},
        {"8 bits per pixel", eightBit.bytes(), -2, eightBit.header.bfOffBits},
        {"width past the bound", tooWide.bytes(), -2, 62},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int offset = 7;
        EXPECT_EQ(ValidUserBMP(c.bytes.data(), &offset), c.result);
        EXPECT_EQ(offset, c.offset);
    }
}

// Null arguments share a code with a related failure: a null path counts as a file that cannot be
// opened (-1), a null stream as an unreadable file header (-5), and null memory as a wrong
// signature (-1).
TEST(BmpReader, MissingFileOrNullArguments_AreRefused) {
    EXPECT_EQ(GetValidBMPFileSize("/tmp/no-such.bmp"), -1);
    EXPECT_TRUE(logHas("kvexGraphic GetValidBMPFileSize() rb fopen() fail! hFile==NULL szFile=/tmp/no-such.bmp"));
    EXPECT_EQ(GetValidBMPFileSize(nullptr), -1);
    EXPECT_EQ(ValidBMP(nullptr), -5);
    int offset = 0;
    EXPECT_EQ(ValidUserBMP(nullptr, &offset), -1);
    EXPECT_EQ(GetUserDownLoadBMPSize(nullptr), -1);
}

}  // namespace
}  // namespace ostrel::test
