// CPCL and TSPL labels: page size from the set-up, and drawing at the given dots.
#include <gtest/gtest.h>

#include <string>

#include "printer_host.h"
#include "virtual_printer/virtual_printer.h"

namespace vp {
namespace {

using namespace std::string_literals;
using test::bytesOf;
using test::printStream;

int inkCount(const PrintedPage &page) { return static_cast<int>(std::count(page.dots.begin(), page.dots.end(), 1)); }

TEST(TsplLabel, SizeSetsThePictureAndBarFillsItsArea) {
    std::vector<PrintedPage> pages = printStream("SIZE 40 mm,30 mm\r\nCLS\r\nBAR 10,20,30,5\r\nPRINT 1,1\r\n");
    ASSERT_EQ(pages.size(), 1u);
    const PrintedPage &label = pages[0];
    EXPECT_EQ(label.kind, PrintedPage::Kind::Label);
    // The expected size rests on 8 dots per millimetre: 40 mm gives 320 dots and 30 mm gives 240.
    EXPECT_EQ(label.width, 320);
    EXPECT_EQ(label.height, 240);
    EXPECT_EQ(inkCount(label), 30 * 5);
    EXPECT_TRUE(label.black(10, 20));
    // The bar starts at 10,20 and is 30 wide and 5 high, so it covers columns 10 to 39 and rows 20
    // to 24; column 40 is the first one outside.
    EXPECT_TRUE(label.black(39, 24));
    EXPECT_FALSE(label.black(40, 24));
}

TEST(TsplLabel, ImageStaysForTheNextPrintUntilCleared) {
    // The second PRINT comes with no drawing in between and must repeat the 4 x 4 bar; only the
    // one after CLS is blank.
    std::vector<PrintedPage> pages = printStream("SIZE 20 mm,10 mm\r\nBAR 0,0,4,4\r\nPRINT 1\r\nPRINT 1\r\nCLS\r\nPRINT 1\r\n");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(inkCount(pages[0]), 16);
    EXPECT_EQ(pages[1].dots, pages[0].dots);
    EXPECT_EQ(inkCount(pages[2]), 0);
}

TEST(TsplLabel, ReverseAndEraseChangeDotsInPlace) {
    std::vector<PrintedPage> pages =
        printStream("SIZE 10 mm,10 mm\r\nCLS\r\nBAR 0,0,10,10\r\nERASE 0,0,5,10\r\nREVERSE 0,0,2,2\r\nPRINT 1\r\n");
    ASSERT_EQ(pages.size(), 1u);
    // The bar sets 100 dots and ERASE clears its left half, leaving 50. REVERSE then hits a 2 x 2
    // corner that is already white and turns 4 dots black.
    EXPECT_EQ(inkCount(pages[0]), 50 + 4);
}

TEST(TsplLabel, TextAndBoxesDraw) {
    std::vector<PrintedPage> pages =
        printStream("SIZE 50 mm,25 mm\r\nCLS\r\nBOX 0,0,100,50,2\r\nTEXT 10,60,\"TSS24.BF2\",0,1,1,\"ABC\"\r\nPRINT 1,1\r\n");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].black(0, 0));
    // The box's end corner 100,50 is exclusive, so its last black dot is 99,49. The middle stays
    // white, as only the 2-dot frame is drawn.
    EXPECT_TRUE(pages[0].black(99, 49));
    EXPECT_FALSE(pages[0].black(50, 25));
    // Counts ink in the 36 x 24 dots from the text's position 10,60, room for three characters 12
    // dots wide. The low threshold keeps the test independent of the exact glyph shapes.
    int textInk = 0;
    for (int y = 60; y < 84; ++y)
        for (int x = 10; x < 46; ++x) textInk += pages[0].black(x, y);
    EXPECT_GT(textInk, 50);
}

TEST(TsplLabel, StatusAndNameQueriesAnswer) {
    VirtualPrinter printer;
    // feed() returns the bytes the printer sends back, so a query's answer can be compared
    // directly.
    EXPECT_EQ(printer.feed(bytesOf("~!T\r\n")), bytesOf("MTX-R410\r\n"));
    printer.feed(bytesOf("CASHDRAWER 0,5,5\r\n"));
    EXPECT_TRUE(printer.status().drawerOpen);
}

TEST(CpclLabel, PageSetupGivesTheSizeAndGraphicLandsAtItsPlace) {
    std::vector<PrintedPage> pages = printStream("! 0 200 200 120 1\r\nPW 200\r\nEG 1 2 16 8 \xf0\x0f\r\nFORM\r\nPRINT\r\n"s);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, 200);
    EXPECT_EQ(pages[0].height, 120);
    // The graphic is 1 byte wide and 2 rows high at 16,8. 0xf0 blackens columns 16 to 19 of row 8
    // and 0x0f columns 20 to 23 of row 9, 8 dots in all.
    EXPECT_EQ(inkCount(pages[0]), 8);
    EXPECT_TRUE(pages[0].black(16, 8));
    EXPECT_FALSE(pages[0].black(20, 8));
    EXPECT_TRUE(pages[0].black(23, 9));
}

TEST(CpclLabel, BoxAndLinesDraw) {
    std::vector<PrintedPage> pages = printStream("! 0 200 200 100 1\r\nBOX 10 10 50 40 1\r\nLINE 0 90 99 90 2\r\nPRINT\r\n");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].black(10, 10));
    EXPECT_TRUE(pages[0].black(49, 39));
    EXPECT_FALSE(pages[0].black(30, 25));
    // A thickness of 2 grows downwards from row 90, so row 91 is black too.
    EXPECT_TRUE(pages[0].black(50, 91));
}

TEST(CpclLabel, ReceiptCommandsWorkAgainAfterTheLabel) {
    std::vector<PrintedPage> pages = printStream("! 0 200 200 50 1\r\nPRINT\r\nafter\n\x1dV\x01"s);
    // PRINT closes the label as the first page; the text and the cut after it must be read as
    // receipt commands again and give the second.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].kind, PrintedPage::Kind::Receipt);
    EXPECT_EQ(pages[1].transcript.front(), "text \"after\"");
}

}  // namespace
}  // namespace vp
