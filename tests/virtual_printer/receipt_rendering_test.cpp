// What the printer puts on the paper for receipt commands, checked dot by dot.
#include <gtest/gtest.h>

#include <string>

#include "model/receipt_model.h"
#include "printer_host.h"
#include "virtual_printer/virtual_printer.h"

namespace vp {
namespace {

using namespace std::string_literals;
using test::bytesOf;
using test::printStream;

// A receipt page is the 80 mm roll, 640 dots across, with the 576-dot print area in its
// middle.
constexpr int kPageWidth = 640;
// The area is centred on the roll: (640 - 576) / 2 = 32 dots of margin on each side.
constexpr int kAreaLeft = 32;
constexpr int kAreaWidth = 576;

// A wrong page count fails the test but does not stop it. With no page the caller gets an empty
// one, so that pages[0] is not read from an empty vector.
PrintedPage printOne(const std::string &stream) {
    std::vector<PrintedPage> pages = printStream(stream);
    EXPECT_EQ(pages.size(), 1u);
    return pages.empty() ? PrintedPage{} : pages[0];
}

// The edges are inclusive. The start values lie outside any page, so the first dot replaces all
// four. A blank page keeps them and its width comes out far below zero, which a check for a width
// above 0 catches.
struct InkBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

InkBox inkOf(const PrintedPage &page) {
    InkBox box;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            if (!page.black(x, y)) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// A 16 x 3 picture with no two rows or columns alike: rows of 2 bytes, 1 = black.
const Bytes kPictureRows = {0x81, 0x42, 0x24, 0x18, 0x0f, 0xf1};

// The highest bit of a byte is its leftmost dot. Dot (11, 1) reads byte 1 * 2 + 11 / 8 = 3, which
// is 0x18, with the mask 0x80 >> 3 = 0x10, so it is black.
bool pictureDot(int x, int y) { return kPictureRows[static_cast<std::size_t>(y * 2 + x / 8)] & (0x80 >> (x % 8)); }

// Compares the 48 dots one by one, then checks that no ink lies above or below the three rows. Ink
// to the left or right of the picture is not looked for.
void expectPictureAt(const PrintedPage &page, int left, int top) {
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 16; ++x) EXPECT_EQ(page.black(left + x, top + y), pictureDot(x, y)) << "dot " << x << "," << y;
    }
    InkBox ink = inkOf(page);
    EXPECT_EQ(ink.top, top);
    EXPECT_EQ(ink.bottom, top + 2);
}

std::string pictureBytes() { return std::string(kPictureRows.begin(), kPictureRows.end()); }

TEST(ReceiptRendering, RasterImageComesOutDotForDot) {
    // GS v 0 takes the width in bytes and the height in dots, low byte first: 2 bytes and 3 rows.
    // The s suffix keeps the NUL bytes of the command in the string.
    PrintedPage page = printOne("\x1dv0\x00\x02\x00\x03\x00"s + pictureBytes());
    EXPECT_EQ(page.width, kPageWidth);
    expectPictureAt(page, kAreaLeft, 0);
}

TEST(ReceiptRendering, CentredRasterImageSitsInTheMiddle) {
    PrintedPage page = printOne("\x1b" "a\x01\x1dv0\x00\x02\x00\x03\x00"s + pictureBytes());
    // The picture must start at 32 + (576 - 16) / 2 = 312. The literal is split after \x1b because
    // a is a hex digit.
    expectPictureAt(page, kAreaLeft + (kAreaWidth - 16) / 2, 0);
}

// Each row is sent as a command of its own with two picture bytes, row 1 taking bytes 2 and 3. The
// rows must stack without line spacing between them to match the picture.
TEST(ReceiptRendering, RasterFrameRowsJoinIntoOnePicture) {
    std::string frame = "\x1d\x44\x01"s;
    for (int row = 0; row < 3; ++row) frame += "\x15\x01\x16\x02"s + pictureBytes().substr(static_cast<std::size_t>(row * 2), 2);
    frame += "\x1d\x44\x00"s;
    expectPictureAt(printOne(frame), kAreaLeft, 0);
}

TEST(ReceiptRendering, StoredImagePrintsByItsNumber) {
    // The image is stored as number 7 and then called up by that number; storing it must not print
    // a page of its own.
    PrintedPage page = printOne("\x1b\xfe\x07\x02\x00\x03\x00"s + pictureBytes() + "\x1cP\x07"s);
    expectPictureAt(page, kAreaLeft, 0);
}

TEST(ReceiptRendering, UnknownStoredImageNumberPrintsNothing) {
    VirtualPrinter printer;
    printer.feed(bytesOf("\x1cP\x09"s));
    // The transcript gives the argument in hex, then " -- " and the reason why nothing was
    // printed.
    EXPECT_EQ(printer.transcript().back(), "FS P print stored image: 09 -- no image stored under 9");
}

// Each column is three bytes from top to bottom, highest bit first, so 0x80 0x00 0x00 is the top
// dot and 0x00 0x00 0x01 the bottom one. The count 3 stands for columns, which makes 9 data bytes.
TEST(ReceiptRendering, ColumnImageOfTwentyFourDotColumnsAtFullDensity) {
    // Three columns: top dot only, all 24 dots, bottom dot only.
    PrintedPage page = printOne("\x1b*\x21\x03\x00\x80\x00\x00\xff\xff\xff\x00\x00\x01\n"s);
    EXPECT_TRUE(page.black(kAreaLeft, 0));
    EXPECT_FALSE(page.black(kAreaLeft, 1));
    for (int y = 0; y < 24; ++y) EXPECT_TRUE(page.black(kAreaLeft + 1, y));
    EXPECT_TRUE(page.black(kAreaLeft + 2, 23));
    EXPECT_FALSE(page.black(kAreaLeft + 2, 22));
    EXPECT_EQ(inkOf(page).width(), 3);
}

struct UpcECase {
    const char *upcA;   // 11 digits, or 12 with the check digit
    const char *upcE;   // the same number in its 7-digit UPC-E form
};

TEST(ReceiptRendering, UpcEGivenAsUpcAPrintsItsShortForm) {
    // For 01200000345 the number system is 0, the maker 12000 and the product 00345. The short
    // form keeps 12 and 345 and adds 0 for the maker's ending, which gives 0123450.
    const UpcECase cases[] = {
        {"01200000345", "0123450"},   // maker ends in 000, 100 or 200
        {"01230000045", "0123453"},   // maker ends in 00
        {"01234000005", "0123454"},   // maker ends in 0
        {"01234500006", "0123456"},   // product 5-9
        {"012345000065", "0123456"},  // with its check digit
        {"11234500007", "1123457"},   // number system 1
    };
    for (const UpcECase &c : cases) {
        for (std::uint8_t m : {1, 66}) {
            auto barcode = [m](const std::string &data) {
                // Form 1 ends its data with a NUL, form 66 (0x42) puts a length byte in front.
                // Both must lead to the same bars.
                return m == 1 ? "\x1dk\x01"s + data + '\0' : "\x1dk\x42"s + static_cast<char>(data.size()) + data;
            };
            PrintedPage shortForm = printOne(barcode(c.upcE));
            PrintedPage longForm = printOne(barcode(c.upcA));
            // Without this check two blank pages would pass as equal.
            EXPECT_GT(inkOf(shortForm).width(), 0) << c.upcE;
            EXPECT_EQ(longForm.dots, shortForm.dots) << c.upcA << ", m " << int{m};
        }
    }
}

TEST(ReceiptRendering, UpcANumberWithoutAUpcEFormPrintsNothing) {
    // Each number fails for another reason: product 00001 with a maker that does not end in 0,
    // number system 2, and a check digit of 4 where 5 is right.
    for (const char *data : {"01234500001", "21234500006", "012345000064"}) {
        VirtualPrinter printer;
        printer.feed(bytesOf("\x1dk\x01"s + data + '\0'));
        EXPECT_NE(printer.transcript().back().find("barcode not printed"), std::string::npos) << data;
        printer.endOfInput();
        EXPECT_TRUE(printer.takePages().empty()) << data;
    }
}

struct Pdf417Case {
    const char *name;
    std::string settings;  // GS ( k functions sent before the data
    int rows;
    int modulesAcross;     // 2 columns: 69 + 2 * 17 standard, 35 + 2 * 17 truncated
};

// The length 3 counts the 0x30, the function letter and the value n.
std::string pdf417Function(char function, char n) { return "\x1d(k\x03\x00\x30"s + function + n; }

TEST(ReceiptRendering, Pdf417HonoursRowsAndTruncation) {
    // The case with 91 rows expects the 10 rows of the automatic case: a value out of range must
    // leave the setting as it was.
    const Pdf417Case cases[] = {
        {"automatic rows", "", 10, 103},
        {"12 rows", pdf417Function('B', 12), 12, 103},
        {"20 rows", pdf417Function('B', 20), 20, 103},
        {"91 rows is out of range", pdf417Function('B', 91), 10, 103},
        {"truncated", pdf417Function('F', 1), 10, 69},
        {"truncated, 12 rows", pdf417Function('F', 1) + pdf417Function('B', 12), 12, 69},
    };
    const std::string data = "MTX-R410 receipt";
    // Two columns, modules 2 dots wide and rows 3 modules high: 6 dots per row.
    const std::string layout = pdf417Function('A', 2) + pdf417Function('C', 2) + pdf417Function('D', 3);
    // The length also covers the three bytes 0x30, P and 0 before the data: 16 + 3 = 19.
    const std::string store = "\x1d(k"s + static_cast<char>(data.size() + 3) + "\x00\x30P0"s + data;
    for (const Pdf417Case &c : cases) {
        VirtualPrinter printer;
        printer.feed(bytesOf(layout + c.settings + store + pdf417Function('Q', '0')));
        // The text " -- " introduces a complaint in the transcript. None may appear, not even for
        // the 91 rows.
        for (const std::string &line : printer.transcript()) EXPECT_EQ(line.find(" -- "), std::string::npos) << c.name << ": " << line;
        printer.endOfInput();
        std::vector<PrintedPage> pages = printer.takePages();
        ASSERT_EQ(pages.size(), 1u) << c.name;
        InkBox ink = inkOf(pages[0]);
        // 12 rows give 12 * 6 = 72 dots, and 103 modules of 2 dots give 206.
        EXPECT_EQ(ink.height(), c.rows * 6) << c.name;
        EXPECT_EQ(ink.width(), c.modulesAcross * 2) << c.name;
    }
}

// ESC ! 0x20 doubles the width alone, 0x10 the height alone, and GS ! 0x11 both. The other
// dimension is compared too, so that a mode which scales both ways is noticed.
TEST(ReceiptRendering, DoubleWidthAndHeightDoubleTheInk) {
    InkBox normal = inkOf(printOne("H\n"));
    InkBox wide = inkOf(printOne("\x1b!\x20H\n"s));
    InkBox tall = inkOf(printOne("\x1b!\x10H\n"s));
    InkBox big = inkOf(printOne("\x1d!\x11H\n"s));
    EXPECT_EQ(wide.width(), 2 * normal.width());
    EXPECT_EQ(wide.height(), normal.height());
    EXPECT_EQ(tall.height(), 2 * normal.height());
    EXPECT_EQ(tall.width(), normal.width());
    EXPECT_EQ(big.width(), 2 * normal.width());
    EXPECT_EQ(big.height(), 2 * normal.height());
}

TEST(ReceiptRendering, FontBIsSmallerThanFontA) {
    InkBox a = inkOf(printOne("HHHH\n"));
    InkBox b = inkOf(printOne("\x1bM\x01HHHH\n"s));
    EXPECT_LT(b.width(), a.width());
    EXPECT_LT(b.height(), a.height());
}

TEST(ReceiptRendering, BoldPrintsMoreInk) {
    auto countInk = [](const PrintedPage &page) { return std::count(page.dots.begin(), page.dots.end(), 1); };
    EXPECT_GT(countInk(printOne("\x1b" "E\x01Mmmm\n"s)), countInk(printOne("Mmmm\n")));
}

TEST(ReceiptRendering, UnderlineRunsUnderTheWholeText) {
    PrintedPage page = printOne("\x1b-\x02" "ab c\n"s);
    // Four characters of 12 dots make 48 columns. The line fills the two lowest rows of the 24-dot
    // cell and must not break at the space.
    for (int x = kAreaLeft; x < kAreaLeft + 4 * 12; ++x) {
        EXPECT_TRUE(page.black(x, 23)) << x;
        EXPECT_TRUE(page.black(x, 22)) << x;
    }
}

TEST(ReceiptRendering, InversePrintsWhiteOnBlack) {
    // Spaces have no ink of their own, so the box measures the black background: two cells of 12 x
    // 24 dots.
    PrintedPage page = printOne("\x1d\x42\x01  \n"s);
    InkBox ink = inkOf(page);
    EXPECT_EQ(ink.width(), 24);
    EXPECT_EQ(ink.height(), 24);
}

TEST(ReceiptRendering, UpsideDownTurnsTheLineAboutItsCentre) {
    PrintedPage normal = printOne("Lj\n");
    PrintedPage turned = printOne("\x1b{\x01Lj\n"s);
    ASSERT_EQ(normal.height, turned.height);
    for (int y = 0; y < 24; ++y) {
        // Half a turn sends dot (x, y) to (639 - x, 23 - y). Mirroring across the whole page works
        // because the print area is centred on it, so the turned line starts at the right edge of
        // the area.
        for (int x = 0; x < kPageWidth; ++x) ASSERT_EQ(turned.black(x, y), normal.black(kPageWidth - 1 - x, 23 - y)) << x << "," << y;
    }
}

TEST(ReceiptRendering, RotatedTextRunsSideways) {
    InkBox upright = inkOf(printOne("I\n"));
    InkBox sideways = inkOf(printOne("\x1bV\x01I\n"s));
    EXPECT_GT(upright.height(), upright.width());
    EXPECT_GT(sideways.width(), sideways.height());
}

TEST(ReceiptRendering, AlignmentAndLeftMarginPlaceTheLine) {
    // The margin is 0x40 = 64 dots. Dividing by 12 allows for the white inside the character cell:
    // ink from 60 to 71 dots into the area gives 5, as 64 / 12 does.
    EXPECT_EQ((inkOf(printOne("\x1d" "L\x40\x00|\n"s)).left - kAreaLeft) / 12, 64 / 12);
    InkBox right = inkOf(printOne("\x1b" "a\x02|\n"s));
    // The ink must begin beyond dot 596, within the last character cell of the area.
    EXPECT_GT(right.left, kAreaLeft + kAreaWidth - 12);
    InkBox centre = inkOf(printOne("\x1b" "a\x01|\n"s));
    EXPECT_NEAR(centre.left, kPageWidth / 2, 12);
}

struct CodeCase {
    const char *name;
    std::string code;
};

// The justification puts the outermost bar or module on the edge of the print area: the
// white a reader needs is the roll's margin, not part of the printed area.
TEST(ReceiptRendering, CodesReachTheEdgesOfThePrintArea) {
    const CodeCase cases[] = {
        {"CODE128", "\x1dkI\x05{BABC"s},
        {"EAN-13", "\x1dk\x02" "4006381333931\0"s},
        {"QR", "\x1dZ\x02\x1bZ\x00M\x03\x05\x00HELLO"s},
        {"PDF417", "\x1dZ\x00\x1bZ\x02\x00\x03\x05\x00HELLO"s},
        {"EAN-8 narrower than its HRI text", "\x1dw\x01\x1dH\x02\x1dk\x03" "96385074\0"s},
    };
    // Each code is printed left and right aligned. Its ink must touch column 32 in the first case
    // and column 607 in the second, the last one of the area.
    for (const CodeCase &c : cases) {
        PrintedPage left = printOne(c.code);
        PrintedPage right = printOne("\x1b" "a\x02"s + c.code);
        EXPECT_EQ(left.width, kPageWidth) << c.name;
        EXPECT_EQ(inkOf(left).left, kAreaLeft) << c.name;
        EXPECT_EQ(inkOf(left).top, 0) << c.name;
        EXPECT_EQ(inkOf(right).right, kAreaLeft + kAreaWidth - 1) << c.name;
    }
}

TEST(ReceiptRendering, WhatIsWiderThanThePrintAreaIsCutAtItsEdge) {
    // The raster row is 0x48 = 72 bytes or 576 dots, and mode 1 doubles it to 1152. With 16-dot
    // modules a QR code overruns the area once it has more than 36 modules.
    const CodeCase cases[] = {
        {"double-width raster image", "\x1dv0\x01\x48\x00\x02\x00"s + std::string(2 * 72, '\xff')},
        {"QR of 16-dot modules", "\x1dZ\x02\x1bZ\x00L\x10\x78\x00"s + std::string(120, 'Q')},
    };
    for (const CodeCase &c : cases) {
        InkBox ink = inkOf(printOne(c.code));
        EXPECT_EQ(ink.left, kAreaLeft) << c.name;
        EXPECT_EQ(ink.right, kAreaLeft + kAreaWidth - 1) << c.name;
    }
}

TEST(ReceiptRendering, LineSpacingAndFeedsMoveThePaper) {
    // The default line is 30 dots, so after two empty lines the ink must start between 60 and 89.
    // With ESC 3 0x50 a line is 80 dots and the range is 160 to 239.
    EXPECT_EQ(inkOf(printOne("\n\nA\n")).top / 30, 2);
    EXPECT_EQ(inkOf(printOne("\x1b\x33\x50\n\nA\n"s)).top / 80, 2);
    EXPECT_GE(inkOf(printOne("\x1bJ\xc8" "A\n"s)).top, 200);
}

// The bytes of a cut belong to the receipt they end, and the next page starts with an empty
// record. The third receipt has no cut; its page comes from the endOfInput in printStream.
TEST(ReceiptRendering, CutEndsEachReceipt) {
    std::vector<PrintedPage> pages = printStream("one\n\x1dV\x01two\n\x1dVA\x05three\n"s);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].raw, bytesOf("one\n\x1dV\x01"s));
    EXPECT_EQ(pages[1].raw, bytesOf("two\n\x1dVA\x05"s));
    EXPECT_EQ(pages[2].transcript, (std::vector<std::string>{"text \"three\"", "LF print and line feed"}));
}

// Small reads split commands, their arguments and image data at many points, so the printer must
// carry a half-read command over to the next feed. The stream ends in a cut, so the page is
// complete without endOfInput.
TEST(ReceiptRendering, ReadsOfAnySizeRenderTheSamePage) {
    const std::string stream = "\x1b@\x1b" "a\x01\x1b!\x38Title\n\x1b!\x00" "Caf\x82 \x84\n\x1dh\x30\x1dH\x02\x1dkI\x05{BABC"
                               "\x1dZ\x02\x1bZ\x00M\x03\x05\x00HELLO\x1dv0\x00\x02\x00\x03\x00"s + pictureBytes() + "\x1dV\x01"s;
    PrintedPage whole = printOne(stream);
    for (std::size_t chunk : {1u, 2u, 3u, 5u, 64u}) {
        VirtualPrinter printer;
        for (std::size_t at = 0; at < stream.size(); at += chunk) printer.feed(bytesOf(stream.substr(at, chunk)));
        std::vector<PrintedPage> pages = printer.takePages();
        ASSERT_EQ(pages.size(), 1u) << chunk;
        EXPECT_EQ(pages[0].dots, whole.dots) << chunk;
        EXPECT_EQ(pages[0].raw, bytesOf(stream)) << chunk;
    }
}

// The unknown ESC sequence takes the control bytes after it along, and reading resumes at the
// printable B. The four lines are the text A, the unknown bytes, the text B and the line feed.
TEST(ReceiptRendering, UnknownBytesGoIntoTheTranscript) {
    VirtualPrinter printer;
    printer.feed(bytesOf("A\x1b\x99\x01\x02" "B\n"s));
    const std::vector<std::string> &lines = printer.transcript();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "unknown bytes: 1B 99 01 02 (4 bytes)");
}

// Bytes are decoded when they are added, with the table of that moment. 0x84 appears twice: as a
// tilde under PC860, the table at the start, and as a diaeresis under PC437. The later switch must
// not alter the earlier text.
TEST(ReceiptRendering, TextDecodesWithTheCodeTableInForce) {
    ReceiptModel model;
    model.addText(Bytes{0x87, 0x84, 0x94});  // PC860: c cedilla, a tilde, o tilde
    model.modes().codePage = 0;               // PC437
    model.addText(Bytes{0x84});
    Page page = model.takePage();
    std::u32string printed;
    for (const Element &element : page.elements) printed += std::get<GlyphElement>(element).codePoint;
    EXPECT_EQ(printed, U"\u00e7\u00e3\u00f5\u00e4");
}

TEST(ReceiptRendering, UnknownCodeTableKeepsTheOneInForce) {
    VirtualPrinter printer;
    printer.feed(bytesOf("\x1bt\x63"s));
    // The argument 0x63 is shown in hex first and as 99 in the message.
    EXPECT_EQ(printer.transcript().back(), "ESC t character code table: 63 -- code table 99 not available, kept PC860");
}

// 60 characters of 12 dots need 720 dots and the area has 576, so 48 fit and 12 move down. Ink at
// row 30 or below shows that the second line was printed and not cut off.
TEST(ReceiptRendering, LongLinesWrapAtThePaperEdge) {
    PrintedPage page = printOne(std::string(60, 'W') + "\n");
    InkBox ink = inkOf(page);
    EXPECT_LE(ink.right, kAreaLeft + kAreaWidth - 1);
    EXPECT_GE(ink.bottom, 30);
}

}  // namespace
}  // namespace vp
