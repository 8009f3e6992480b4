// The image functions against a printer stand-in on loopback: the bytes they send (the
// justification, then raster bit images in bands), the dot density they print for a grey,
// and the result codes of bad arguments and bad files, which send nothing.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bmp_writer.h"
#include "fake_printer.h"
#include "ostrel.h"
#include "picture_files.h"
#include "printer_session.h"
#include "scratch_path.h"
#include "test_log.h"

namespace ostrel::test {
namespace {

// PNG, JPEG, BMP and plain text are all written under this one name, which has no extension, so
// the kind of picture has to be told from the content.
const std::string kPath = ostrel::test::scratchPath("picture");

// The printed picture decoded back from the bytes: ESC a n, then GS v 0 bands.
struct PrintedImage {
    // Stays -1 if no justification command was decoded, which no value read from the byte stream
    // can equal.
    int align = -1;
    int widthBytes = 0;
    std::vector<int> bandRows;
    std::vector<std::uint8_t> rows;  // all bands' rows, top first
    // Counts the rows of all bands together: 600 bytes at 2 bytes a row are 300 rows. A width of 0
    // means no band was decoded, and testing for it avoids a division by zero.
    int height() const { return widthBytes == 0 ? 0 : static_cast<int>(rows.size()) / widthBytes; }
    // The leftmost dot is the top bit of its byte: x = 9 is in byte 1, shifted down by 6. x must
    // be below widthBytes * 8 and y below height(), as nothing is checked here.
    bool black(int x, int y) const {
        return (rows[static_cast<std::size_t>(y) * widthBytes + x / 8] >> (7 - x % 8)) & 1;
    }
    // The share of black dots in columns [x0, x1) of rows [y0, y1).
    double coverage(int x0, int x1, int y0, int y1) const {
        // The upper bounds are exclusive, and the area must not be empty, or the division has a
        // zero divisor.
        long dots = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) dots += black(x, y);
        }
        return static_cast<double>(dots) / ((x1 - x0) * static_cast<double>(y1 - y0));
    }
};

// Walks the bytes command by command. At the first thing that does not fit it records a failure
// and returns what it has decoded so far, so callers should still assert the size before reading
// dots. ADD_FAILURE() is used because googletest's fatal assertions need a function returning
// void.
PrintedImage decodeImage(const Bytes &bytes) {
    PrintedImage image;
    std::size_t at = 0;
    if (bytes.size() < 3 || bytes[0] != 0x1B || bytes[1] != 0x61) {
        ADD_FAILURE() << "no ESC a first";
        return image;
    }
    image.align = bytes[2];
    at = 3;
    while (at < bytes.size()) {
        // The length test comes first, so the header bytes are indexed only when all eight are
        // there. Stray bytes after the last band also end up here.
        if (bytes.size() - at < 8 || bytes[at] != 0x1D || bytes[at + 1] != 0x76 || bytes[at + 2] != 0x30 || bytes[at + 3] != 0) {
            ADD_FAILURE() << "no GS v 0 at byte " << at;
            return image;
        }
        // Both counts are sent low byte first: 00 01 means 256. The shift binds tighter than the
        // |, so no brackets are needed.
        const int widthBytes = bytes[at + 4] | bytes[at + 5] << 8;
        const int rows = bytes[at + 6] | bytes[at + 7] << 8;
        // All bands must have the same width, since their rows are joined into one array with a
        // single row length.
        if (image.widthBytes != 0) {
            EXPECT_EQ(widthBytes, image.widthBytes);
        }
        image.widthBytes = widthBytes;
        image.bandRows.push_back(rows);
        at += 8;
        const std::size_t size = static_cast<std::size_t>(widthBytes) * rows;
        // Must come before the copy, which would otherwise run past the end of the bytes. The
        // subtraction cannot wrap, as the header check has ensured that at does not exceed the
        // size.
        if (bytes.size() - at < size) {
            ADD_FAILURE() << "band cut short";
            return image;
        }
        image.rows.insert(image.rows.end(), bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size));
        at += size;
    }
    return image;
}

// One colour all over, with equal red, green and blue, so the printed dot share depends on nothing
// but the grey and its alpha.
Pixels uniformRgba(int width, int height, std::uint8_t grey, std::uint8_t alpha = 255) {
    Pixels pixels(width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = pixels.at(x, y);
            p[0] = p[1] = p[2] = grey;
            p[3] = alpha;
        }
    return pixels;
}

// Undoes the sRGB gamma, turning a code of 0 to 255 into linear luminance of 0 to 1. Code 188
// gives about 0.50, while 128 gives only about 0.22.
double linearOf(int code) {
    const double c = code / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

class ImagePrint : public PrinterSession {
protected:
    // The dot gain stays in force for later prints, so a test that sets it would otherwise change
    // the densities of the tests after it.
    void TearDown() override {
        POS_Output_SetImageDotGain(OSTREL_IMAGE_DOT_GAIN_DEFAULT);
        PrinterSession::TearDown();
    }
    // The stride is width * 4 because the rows are packed without gaps. A widthDots of 0 prints a
    // picture at its own width, or at the 576 dots of the print area if it is wider.
    int printRgba(const Pixels &p, int widthDots = 0, int align = 0, int dither = 0) {
        return POS_Output_PrintImageRGBA(p.data.data(), p.width, p.height, p.width * 4, widthDots, align, dither);
    }
};

// Ten dots need 2 bytes a row and 300 rows split into 256 + 44, so the total is 3 + (8 + 512) + (8
// + 88) = 619 bytes. In the first band header 02 00 is the width in bytes and 00 01 the 256 rows.
TEST_F(ImagePrint, SendsJustificationThenOneRasterImagePerBandOf256Rows) {
    Pixels black = uniformRgba(10, 300, 0);
    ASSERT_EQ(printRgba(black, 0, 1, OSTREL_IMAGE_DITHER_THRESHOLD), 0);
    Bytes bytes = sent();
    ASSERT_EQ(bytes.size(), 3u + 8 + 2 * 256 + 8 + 2 * 44);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 11), (Bytes{0x1B, 0x61, 0x01, 0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x00, 0x01}));
    PrintedImage image = decodeImage(bytes);
    EXPECT_EQ(image.bandRows, (std::vector<int>{256, 44}));
    // Ten dots of black, the six bits past the width white.
    for (int y = 0; y < image.height(); ++y) {
        ASSERT_EQ(image.rows[static_cast<std::size_t>(y) * 2], 0xFF);
        ASSERT_EQ(image.rows[static_cast<std::size_t>(y) * 2 + 1], 0xC0);
    }
    EXPECT_TRUE(logHas("KVEXHWPrinter POS_Output_PrintImageRGBA() RGBA 10x300 to 10x300 dots,align=1,dither=1,dotGain=10"));
    EXPECT_TRUE(logHas("KVEXHWPrinter POS_Output_PrintImageRGBA() Kvex_serial_write() Success! bands=2,bytes=619"));
}

// 1152 dots shrink to 576, which is 72 bytes, and the height is halved with them to 50. At a width
// of 100 dots the last of the 13 bytes is only half used.
TEST_F(ImagePrint, WiderPictureScalesDownToThePrintAreaKeepingItsAspect) {
    Pixels white = uniformRgba(1152, 100, 255);
    ASSERT_EQ(printRgba(white), 0);
    PrintedImage image = decodeImage(sent());
    EXPECT_EQ(image.widthBytes, 72);
    EXPECT_EQ(image.height(), 50);
    // The picture is sent a second time, and sent() must now give this print alone: decodeImage()
    // would report the second justification command as an error if both came together.
    ASSERT_EQ(printRgba(white, 100), 0);
    image = decodeImage(sent());
    EXPECT_EQ(image.widthBytes, 13);
    EXPECT_EQ(image.height(), 9);  // 100 * 100 / 1152 = 8.7
}

// One-dot stripes scaled to half their width: averaging gives an even 50 % grey;
// picking every other column would give solid black or white.
TEST_F(ImagePrint, DownscaleAveragesInsteadOfAliasing) {
    // Without this the default compensation of 10 would lighten the even grey to about 41 % dots,
    // outside the tolerance around one half.
    ASSERT_EQ(POS_Output_SetImageDotGain(0), 0);
    Pixels stripes = uniformRgba(1152, 128, 255);
    // Blackens the even columns and leaves alpha at 255, so each printed dot covers one black and
    // one white column.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 1152; x += 2) stripes.at(x, y)[0] = stripes.at(x, y)[1] = stripes.at(x, y)[2] = 0;
    ASSERT_EQ(printRgba(stripes, 576), 0);
    PrintedImage image = decodeImage(sent());
    ASSERT_EQ(image.height(), 64);
    // Leaves a border of 8 dots out of the count, so edge effects do not weigh on the average.
    EXPECT_NEAR(image.coverage(8, 568, 8, 56), 0.5, 0.03);
}

struct GreyCase {
    const char *name;
    int dither;
    int dotGain;
    double tolerance;
    std::vector<int> codes;
};
void PrintTo(const GreyCase &c, std::ostream *out) { *out << c.name; }

const std::vector<int> kAllGreys = {30, 90, 128, 188, 230};

class GreyDensity : public ImagePrint, public testing::WithParamInterface<GreyCase> {};

// The dots follow the luminance (the gamma undone), bent by the dot gain compensation:
// 50 % luminance is sRGB 188, not 128.
TEST_P(GreyDensity, DotShareFollowsLuminanceAndDotGain) {
    const GreyCase &c = GetParam();
    ASSERT_EQ(POS_Output_SetImageDotGain(c.dotGain), 0);
    // Starts just above 1 so that the first grey passes the strict comparison even if it prints
    // solid black.
    double lighterThan = 1.01;
    for (int code : c.codes) {
        SCOPED_TRACE(code);
        ASSERT_EQ(printRgba(uniformRgba(256, 96, static_cast<std::uint8_t>(code)), 0, 0, c.dither), 0);
        PrintedImage image = decodeImage(sent());
        const double y = linearOf(code);
        // k is chosen so that 50 % luminance prints with a dot share of 0.5 less the gain. With a
        // gain of 10, k is log 0.4 / log 0.5, about 1.32, and 1 - 0.5^(1/k) is 0.4. With a gain of
        // 0, k is 1 and the share is simply 1 - y.
        const double k = std::log(0.5 - c.dotGain / 100.0) / std::log(0.5);
        const double expected = 1.0 - std::pow(y, 1.0 / k);
        // Counts the inside of the 256x96 picture, 16 dots away from each edge.
        const double coverage = image.coverage(16, 240, 16, 80);
        EXPECT_NEAR(coverage, expected, c.tolerance);
        // Guards the order of the greys as well as their values: two neighbours could each be
        // within tolerance and still print equally dark.
        EXPECT_LT(coverage, lighterThan);
        lighterThan = coverage;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, GreyDensity,
                         testing::Values(GreyCase{"FloydSteinbergNoGain", 0, 0, 0.02, kAllGreys},
                                         GreyCase{"FloydSteinbergDefaultGain", 0, 10, 0.02, kAllGreys},
                                         GreyCase{"FloydSteinbergStrongGain", 0, 40, 0.02, kAllGreys},
                                         GreyCase{"OrderedNoGain", 2, 0, 0.02, kAllGreys},
                                         // Atkinson lets a quarter of the error go: dark
                                         // greys print darker (up to solid), light ones
                                         // lighter; the middle holds.
                                         GreyCase{"AtkinsonNoGain", 3, 0, 0.07, {128, 188, 230}}),
                         [](const auto &tested) { return std::string(tested.param.name); });

// The pixels are black with alpha 0, so a printer path that ignored alpha would give solid black
// instead of an empty sheet.
TEST_F(ImagePrint, TransparentPixelsPrintAsPaper) {
    Pixels clear = uniformRgba(64, 16, 0, 0);
    ASSERT_EQ(printRgba(clear), 0);
    PrintedImage image = decodeImage(sent());
    EXPECT_EQ(image.coverage(0, 64, 0, 16), 0.0);
}

// The accepted range includes both 0 and 40. The last call leaves the maximum in force, which
// TearDown() puts back to the default.
TEST_F(ImagePrint, DotGainSetterRefusesValuesOutsideItsRange) {
    EXPECT_EQ(POS_Output_SetImageDotGain(-1), -1);
    EXPECT_EQ(POS_Output_SetImageDotGain(OSTREL_IMAGE_DOT_GAIN_MAX + 1), -1);
    EXPECT_EQ(POS_Output_SetImageDotGain(OSTREL_IMAGE_DOT_GAIN_MAX), 0);
    EXPECT_TRUE(logHas("KVEXHWPrinter POS_Output_SetImageDotGain() percent is invalid(0-40)! percent=-1"));
}

// A full argument list in the order of the call, so that a row can spoil one argument and keep the
// others valid.
struct RgbaArgumentCase {
    const char *name;
    bool nullPixels;
    int width, height, stride, widthDots, align, dither;
    int code;
};
void PrintTo(const RgbaArgumentCase &c, std::ostream *out) { *out << c.name; }

class RgbaArguments : public ImagePrint, public testing::WithParamInterface<RgbaArgumentCase> {};

TEST_P(RgbaArguments, RefusedWithItsCodeAndNothingSent) {
    const RgbaArgumentCase &c = GetParam();
    // Holds 1024 bytes, enough for the rows that declare a real size: 16x16 needs all of them and
    // the 1x200 column 800.
    std::vector<std::uint8_t> pixels(4 * 16 * 16, 0);
    EXPECT_EQ(POS_Output_PrintImageRGBA(c.nullPixels ? nullptr : pixels.data(), c.width, c.height, c.stride, c.widthDots,
                                        c.align, c.dither),
              c.code);
    EXPECT_TRUE(sent().empty());
}

// The codes follow the arguments: -1 pixels, -2 size, -3 stride, -4 width in dots, -5
// justification, -6 dither, and -7 for the height after scaling. Limits are tried one step
// outside: a stride of 63 where 16 pixels need 64 bytes, and 577 dots where 576 fit.
INSTANTIATE_TEST_SUITE_P(
    Table, RgbaArguments,
    testing::Values(RgbaArgumentCase{"NullPixels", true, 16, 16, 64, 0, 0, 0, -1},
                    RgbaArgumentCase{"ZeroWidth", false, 0, 16, 64, 0, 0, 0, -2},
                    RgbaArgumentCase{"NegativeHeight", false, 16, -1, 64, 0, 0, 0, -2},
                    RgbaArgumentCase{"StrideShort", false, 16, 16, 63, 0, 0, 0, -3},
                    RgbaArgumentCase{"WidthDotsNegative", false, 16, 16, 64, -1, 0, 0, -4},
                    RgbaArgumentCase{"WidthDotsPastPrintArea", false, 16, 16, 64, 577, 0, 0, -4},
                    RgbaArgumentCase{"AlignThree", false, 16, 16, 64, 0, 3, 0, -5},
                    RgbaArgumentCase{"DitherFour", false, 16, 16, 64, 0, 0, 4, -6},
                    // 16 rows at 576 dots stay small; 2 x 16 rows stretched to 576 dots
                    // wide would be 4608 rows; a 1 x 200 column at 576 wide is 115200.
                    RgbaArgumentCase{"TallerThan65535RowsOnceScaled", false, 1, 200, 4, 576, 0, 0, -7}),
    [](const auto &tested) { return std::string(tested.param.name); });

// Bytes of a file each, with the code the file function gives.
struct FileCase {
    const char *name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    std::vector<std::uint8_t> (*make)();
    int code;
};
void PrintTo(const FileCase &c, std::ostream *out) { *out << c.name; }

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table. It starts from all ones
// and is inverted at the end.
std::uint32_t crcOf(const std::uint8_t *bytes, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        // 0 - (crc & 1) is all ones if the lowest bit is set and zero if not, so the polynomial is
        // applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG whose IHDR is rewritten to the given size (its CRC made right again).
std::vector<std::uint8_t> pngDeclaring(std::uint32_t width, std::uint32_t height) {
    // After the 8-byte signature and the 4-byte length, the chunk type is at 12, width at 16,
    // height at 20 and the checksum at 29. The image data stays that of the 8x8 picture.
    std::vector<std::uint8_t> png = pngBytes(Pixels(8, 8, 1));
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        // PNG numbers are stored high byte first: 576 is written as 00 00 02 40.
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put32(16, width);
    put32(20, height);
    // The checksum covers the 4 type bytes and 13 data bytes, 17 from offset 12. It has to come
    // after both sizes are in place, or the file would be refused for its checksum and not for its
    // size.
    put32(29, crcOf(png.data() + 12, 17));
    return png;
}

// keep must not exceed the size, because resize() would then append zeros instead of cutting.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// Gives varied pixels, so the compressed file holds enough row data to be cut in the middle. The
// value wraps at 256; x = 1, y = 2 in channel 1 gives 7 + 6 + 50 = 63.
Pixels gradient(int width, int height, int channels) {
    Pixels p(width, height, channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) p.at(x, y)[c] = static_cast<std::uint8_t>((x * 7 + y * 3 + c * 50) & 0xFF);
    return p;
}

// Applies the change after the picture is complete and does not recompute the sizes, so the header
// can contradict the rows that follow it.
std::vector<std::uint8_t> bmpWith(void (*change)(BmpFile &)) {
    BmpFile file = twentyFourBitBmp(16, 8, [](int x, int y) { return x == y; });
    change(file);
    return file.bytes();
}

class BadFiles : public ImagePrint, public testing::WithParamInterface<FileCase> {};

// The width, justification and dither are all valid here, so the code can come only from the
// file's content.
TEST_P(BadFiles, RefusedWithItsCodeAndNothingSent) {
    writeFile(kPath, GetParam().make());
    EXPECT_EQ(POS_Output_PrintImageFile(kPath.c_str(), 0, 0, 0), GetParam().code);
    EXPECT_TRUE(sent().empty());
}

// -6 means a kind of file that is not supported, such as text or a BMP with 7 bits per pixel. -7
// means a known kind whose data is short, damaged or contradictory, and -8 one that declares too
// large a size. PngCutBeforeEnd loses exactly the 12 bytes of the closing chunk, so its rows are
// complete and it must still be refused. PngCorruptCrc flips a byte inside the header checksum at
// 29 to 32.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFiles,
    testing::Values(
        FileCase{"Text", [] { return std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}; }, -6},
        FileCase{"Empty", [] { return std::vector<std::uint8_t>{}; }, -6},
        FileCase{"PngCutInRows", [] { auto png = pngBytes(gradient(64, 64, 3)); return cut(png, png.size() / 2); }, -7},
        FileCase{"PngCutBeforeEnd", [] { auto png = pngBytes(gradient(64, 64, 3)); return cut(png, png.size() - 12); }, -7},
        FileCase{"PngCutInSignature", [] { return cut(pngBytes(Pixels(8, 8, 1)), 8); }, -7},
        FileCase{"PngCorruptCrc", [] { auto png = pngBytes(Pixels(8, 8, 1)); png[30] ^= 0xFF; return png; }, -7},
        // IHDR says more rows than the data holds.
        FileCase{"PngHeaderLiesAboutHeight", [] { return pngDeclaring(8, 200); }, -7},
        FileCase{"PngHugeHeight", [] { return pngDeclaring(576, 0x7FFFFFFF); }, -8},
        FileCase{"PngWiderThanSources", [] { return pngDeclaring(70000, 8); }, -8},
        FileCase{"JpegCutInScan", [] { auto jpg = jpegBytes(gradient(64, 64, 3)); return cut(jpg, jpg.size() * 2 / 3); }, -7},
        FileCase{"JpegCutInHeader", [] { return cut(jpegBytes(gradient(64, 64, 1)), 40); }, -7},
#ifndef _WIN32  // the Windows imaging component writes no progressive JPEG
        FileCase{"ProgressiveJpegCut", [] { auto jpg = jpegBytes(gradient(64, 64, 3), {95, true, 0}); return cut(jpg, jpg.size() - 100); }, -7},
#endif
        FileCase{"BmpRowsCut", [] { auto bmp = bmpWith([](BmpFile &) {}); return cut(bmp, bmp.size() - 10); }, -7},
        FileCase{"BmpRowsOffsetPastEnd", [] { return bmpWith([](BmpFile &f) { f.header.bfOffBits = 1 << 20; }); }, -7},
        FileCase{"BmpHeightLies", [] { return bmpWith([](BmpFile &f) { f.header.biHeight = 4000; }); }, -7},
        FileCase{"BmpSevenBits", [] { return bmpWith([](BmpFile &f) { f.header.biBitCount = 7; }); }, -6},
        FileCase{"BmpEmbeddedJpeg", [] { return bmpWith([](BmpFile &f) { f.header.biCompression = 4; }); }, -6},
        FileCase{"BmpRunLengthOn24Bits", [] { return bmpWith([](BmpFile &f) { f.header.biCompression = 1; }); }, -6},
        FileCase{"BmpOddHeaderSize", [] { return bmpWith([](BmpFile &f) { f.header.biSize = 20; }); }, -6},
        FileCase{"BmpZeroWidth", [] { return bmpWith([](BmpFile &f) { f.header.biWidth = 0; }); }, -7},
        FileCase{"BmpWiderThanSources", [] { return bmpWith([](BmpFile &f) { f.header.biWidth = 70000; }); }, -8}),
    [](const auto &tested) { return std::string(tested.param.name); });

// The path does not exist in any call after the first, so -2, -3 and -4 show that the width,
// justification and dither are checked before the open, which gives -5 once they are valid.
TEST_F(ImagePrint, FileArgumentsAreCheckedInOrderBeforeTheFileIsOpened) {
    EXPECT_EQ(POS_Output_PrintImageFile(nullptr, 0, 0, 0), -1);
    EXPECT_EQ(POS_Output_PrintImageFile("/nonexistent", -1, 0, 0), -2);
    EXPECT_EQ(POS_Output_PrintImageFile("/nonexistent", 0, 7, 0), -3);
    EXPECT_EQ(POS_Output_PrintImageFile("/nonexistent", 0, 0, -1), -4);
    EXPECT_EQ(POS_Output_PrintImageFile("/nonexistent", 0, 0, 0), -5);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(logHas("KVEXHWPrinter POS_Output_PrintImageFile() widthDots is invalid(0-576)! widthDots=-1"));
}

// A folder or a FIFO is no picture file; opening the FIFO must not hang on a writer.
TEST_F(ImagePrint, FolderAndFifoAreRefusedAsUnreadable) {
    EXPECT_EQ(POS_Output_PrintImageFile("/tmp", 0, 0, 0), -5);
#ifndef _WIN32
    const std::string fifo = "/tmp/picture-fifo";
    // mkfifo() fails if the name is already taken, so the unlink() below is needed for the next
    // run to get this far.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // No writer has the FIFO open, and an ordinary blocking open for reading would wait for one
    // without end.
    EXPECT_EQ(POS_Output_PrintImageFile(fifo.c_str(), 0, 0, 0), -5);
    unlink(fifo.c_str());
#endif
    EXPECT_TRUE(sent().empty());
}

// Every depth a BMP may have prints the same picture: a diagonal of black on white.
struct BmpDepthCase {
    const char *name;
    BmpFile (*make)();
};
void PrintTo(const BmpDepthCase &c, std::ostream *out) { *out << c.name; }

// The second line, 8 columns to the right, carries the pattern across the whole width of 24. The
// top left corner is black and the bottom left is white, so rows stored in the wrong order are
// noticed.
bool diagonal(int x, int y) { return x == y || x == y + 8; }

// Stores `black` at `bitCount` bits through a grey colour table (0 black, last white).
BmpFile palettised(int bitCount) {
    BmpFile file;
    const int colours = 1 << bitCount;
    file.header.biWidth = 24;
    file.header.biHeight = 16;
    file.header.biBitCount = static_cast<std::uint16_t>(bitCount);
    // Index 1 is white, so that a reader taking the index for the grey would fail.
    for (int i = 0; i < colours; ++i) {
        // Index 1 is the single white entry; 0 and those from 2 upwards are black. The rows use
        // just 0 and 1.
        const std::uint8_t grey = i == 1 ? 255 : 0;
        file.colourTable.insert(file.colourTable.end(), {grey, grey, grey, 0});
    }
    const int stride = bmpRowBytes(24, bitCount);
    for (int stored = 0; stored < 16; ++stored) {
        // Rows are stored from the bottom up, so the first stored row is y = 15.
        const int y = 15 - stored;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
        for (int x = 0; x < 24; ++x) {
            const unsigned index = diagonal(x, y) ? 0 : 1;
            const int bit = x * bitCount;
            // Pixels fill a byte from the top bits down. At 4 bits x = 0 is shifted by 4 and x = 1
            // by 0; at 1 bit x = 0 is shifted by 7.
            row[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(index << (8 - bitCount - bit % 8));
        }
        file.rows.insert(file.rows.end(), row.begin(), row.end());
    }
    // Comes last, when the colour table and the rows have their final length.
    recomputeSizes(file);
    return file;
}

// 16 or 32 bits with explicit masks in a V5-sized header (alpha mask included for 32).
BmpFile bitFields(int bitCount, bool topDown) {
    BmpFile file;
    file.header.biWidth = 24;
    // A negative height in the header says that the rows are stored from the top down.
    file.header.biHeight = topDown ? -16 : 16;
    file.header.biBitCount = static_cast<std::uint16_t>(bitCount);
    // Compression 3 says that the pixels are uncompressed and that masks tell where each colour's
    // bits lie.
    file.header.biCompression = 3;
    file.header.biSize = 124;
    // Red, green, blue, alpha. 16 bits are split 5-6-5 with no alpha; 32 bits give a byte to each.
    const std::uint32_t masks[4] = {bitCount == 16 ? 0xF800u : 0x00FF0000u, bitCount == 16 ? 0x07E0u : 0x0000FF00u,
                                    bitCount == 16 ? 0x001Fu : 0x000000FFu, bitCount == 16 ? 0u : 0xFF000000u};
    // The extra part is what a 124-byte header has beyond the 40 common bytes. The four masks fill
    // its first 16 bytes, low byte first, and the rest stays zero.
    file.extraInfo.assign(124 - 40, 0);
    for (int m = 0; m < 4; ++m)
        for (int b = 0; b < 4; ++b) file.extraInfo[static_cast<std::size_t>(4 * m + b)] = static_cast<std::uint8_t>(masks[m] >> (8 * b));
    const int stride = bmpRowBytes(24, bitCount);
    for (int stored = 0; stored < 16; ++stored) {
        const int y = topDown ? stored : 15 - stored;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
        for (int x = 0; x < 24; ++x) {
            // At 32 bits black needs its alpha byte set to FF: a pixel of all zeros would be
            // transparent and print as paper.
            const std::uint32_t pixel = diagonal(x, y) ? (bitCount == 32 ? 0xFF000000u : 0u) : (bitCount == 32 ? 0xFFFFFFFFu : 0xFFFFu);
            for (int b = 0; b < bitCount / 8; ++b) row[static_cast<std::size_t>(x * bitCount / 8 + b)] = static_cast<std::uint8_t>(pixel >> (8 * b));
        }
        file.rows.insert(file.rows.end(), row.begin(), row.end());
    }
    recomputeSizes(file);
    return file;
}

// Run-length 8 bits: every row coded as runs, an end-of-line after each, end of bitmap.
BmpFile runLength8() {
    BmpFile file = palettised(8);
    file.header.biCompression = 1;
    // Keeps the header and colour table of the plain 8-bit picture, but the rows are coded anew.
    file.rows.clear();
    for (int stored = 0; stored < 16; ++stored) {
        const int y = 15 - stored;
        int x = 0;
        while (x < 24) {
            const bool black = diagonal(x, y);
            // A run is at least 1 and at most 24, so it fits the count byte and is never 0, which
            // would introduce a control code instead.
            int run = 1;
            while (x + run < 24 && diagonal(x + run, y) == black) ++run;
            // Each run is a count and a colour index. Row y = 0 has black dots at 0 and 8 and
            // becomes 1 black, 7 white, 1 black, 15 white: 01 00 07 01 01 00 0F 01.
            file.rows.push_back(static_cast<std::uint8_t>(run));
            file.rows.push_back(black ? 0 : 1);
            x += run;
        }
        file.rows.insert(file.rows.end(), {0, 0});
    }
    file.rows.insert(file.rows.end(), {0, 1});
    recomputeSizes(file);
    return file;
}

class BmpDepths : public ImagePrint, public testing::WithParamInterface<BmpDepthCase> {};

// Thresholding at the picture's own size turns each pixel into exactly one dot, so the print can
// be compared dot by dot. The 24 columns fill 3 bytes with no bits left over.
TEST_P(BmpDepths, PrintTheSameDiagonal) {
    GetParam().make().writeTo(kPath);
    ASSERT_EQ(POS_Output_PrintImageFile(kPath.c_str(), 0, 0, OSTREL_IMAGE_DITHER_THRESHOLD), 0);
    PrintedImage image = decodeImage(sent());
    ASSERT_EQ(image.widthBytes, 3);
    ASSERT_EQ(image.height(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(image.black(x, y), diagonal(x, y)) << x << "," << y;
}

// The 32-bit entry tests three things together: masks, opaque alpha and a negative height.
INSTANTIATE_TEST_SUITE_P(
    Depths, BmpDepths,
    testing::Values(BmpDepthCase{"OneBit", [] { return palettised(1); }},
                    BmpDepthCase{"TwoBits", [] { return palettised(2); }},
                    BmpDepthCase{"FourBits", [] { return palettised(4); }},
                    BmpDepthCase{"EightBits", [] { return palettised(8); }},
                    BmpDepthCase{"EightBitsRunLength", runLength8},
                    BmpDepthCase{"SixteenBitsMasks", [] { return bitFields(16, false); }},
                    BmpDepthCase{"TwentyFourBits", [] { return twentyFourBitBmp(24, 16, diagonal); }},
                    BmpDepthCase{"ThirtyTwoBitsAlphaTopDown", [] { return bitFields(32, true); }}),
    [](const auto &tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace ostrel::test
