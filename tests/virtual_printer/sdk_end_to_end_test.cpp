// The SDK prints to the virtual printer over loopback TCP: barcodes and QR codes read back
// with zbarimg give the data sent, pictures come out dot for dot, statuses follow the
// simulated state.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "bmp_writer.h"
#include "ostrel.h"
#include "printer_host.h"

namespace vp {
namespace {

using test::PrinterHost;

// The print area starts this far into a receipt page: the roll's left margin.
constexpr int kPrintAreaLeft = 32;

// Every symbol zbarimg finds, as "TYPE:data" lines. UPC-E is named as such rather than
// as the EAN-13 it expands to, so that a UPC-A symbol of the same number does not pass.
std::string zbarRead(const std::string &png) {
    // The redirect drops zbarimg's messages, so the string holds symbol lines alone. If the pipe
    // cannot be opened the result is empty, which fails the callers' comparisons instead of
    // passing them.
    std::string command = "zbarimg --quiet -Supce.enable '" + png + "' 2>/dev/null";
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    // A line longer than 511 characters comes in several pieces; appending them without a
    // separator joins it up again.
    std::array<char, 512> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe)) out += chunk.data();
    pclose(pipe);
    return out;
}

// The SDK calls take no handle, so one open port serves the whole process, and TearDown closes it
// even when an assertion ended the test early. Each test's PrinterHost is a local of the test
// body, so it is destroyed before TearDown runs. A failed ASSERT inside open leaves only open, not
// the test that called it.
class SdkToVirtualPrinter : public ::testing::Test {
protected:
    void open(PrinterHost &host) { ASSERT_EQ(OpenPort(PORT_NET, host.address().c_str()), 0); }
    void TearDown() override { ClosePort(); }
};

// One barcode: m and data go to POS_Output_PrintBar1code as they stand, and expected is zbarimg's
// line without its line end, which the test adds. The name becomes part of the test's name, so it
// must be unique and made of letters and digits.
struct LinearCase {
    const char *name;
    int m;
    const char *data;
    const char *expected;
};

// GoogleTest finds this by argument lookup and shows the case name in failures; without it the
// struct would be printed as raw bytes.
void PrintTo(const LinearCase &c, std::ostream *out) { *out << c.name; }


class LinearBarcodeReadBack : public SdkToVirtualPrinter, public ::testing::WithParamInterface<LinearCase> {};

TEST_P(LinearBarcodeReadBack, ZbarReadsTheDataSent) {
    PrinterHost host;
    open(host);
    ASSERT_EQ(POS_Control_AlignType(1), 0);
    ASSERT_EQ(POS_Output_PrintBar1code(GetParam().m, 2, 80, 2, GetParam().data), 0);
    ASSERT_EQ(POS_Control_CutPaper(1, 3), 0);
    std::string png = host.waitForPage(1);
    ASSERT_FALSE(png.empty());
    // The whole output is compared, so a second symbol found on the page fails the test as surely
    // as a wrong one.
    EXPECT_EQ(zbarRead(png), std::string(GetParam().expected) + "\n");
}

// The four long UPC-E cases send the UPC-A form that shrinks to the same symbol: 0 123456 expands
// to 01234500006, because a last digit of 6 puts four zeros before it. Its check digit is 5 (3 x
// 12 + 9 = 45, and 50 - 45 = 5), which gives 01234565 every time. In code set C each byte carries
// two digits: 0x0c, 0x22 and 0x38 are 12, 34 and 56.
INSTANTIATE_TEST_SUITE_P(
    Symbologies, LinearBarcodeReadBack,
    ::testing::Values(LinearCase{"Ean13", 2, "4006381333931", "EAN-13:4006381333931"},
                      LinearCase{"Ean8SecondForm", 68, "96385074", "EAN-8:96385074"},
                      // zbarimg reports UPC-A as the EAN-13 it is part of.
                      LinearCase{"UpcA", 65, "725272730706", "EAN-13:0725272730706"},
                      LinearCase{"UpcE", 1, "0123456", "UPC-E:01234565"},
                      LinearCase{"UpcEAsUpcA", 1, "01234500006", "UPC-E:01234565"},
                      LinearCase{"UpcEAsUpcAWithCheckDigit", 1, "012345000065", "UPC-E:01234565"},
                      LinearCase{"UpcEAsUpcASecondForm", 66, "01234500006", "UPC-E:01234565"},
                      LinearCase{"UpcEAsUpcAWithCheckDigitSecondForm", 66, "012345000065", "UPC-E:01234565"},
                      LinearCase{"Code39", 69, "R410-000123", "CODE-39:R410-000123"},
                      LinearCase{"Itf", 70, "12345678", "I2/5:12345678"},
                      LinearCase{"Code93", 72, "MTX R410", "CODE-93:MTX R410"},
                      LinearCase{"Code128CodeSetB", 73, "{BVirtual-128", "CODE-128:Virtual-128"},
                      LinearCase{"Code128CodeSetC", 73, "{C\x0c\x22\x38", "CODE-128:123456"}),
    [](const ::testing::TestParamInfo<LinearCase> &param) { return std::string(param.param.name); });

TEST_F(SdkToVirtualPrinter, QrCodeReadsBackWithAccentedText) {
    PrinterHost host;
    open(host);
    ASSERT_EQ(POS_Output_PrintBar2code(2, 0, 'M', 4, "https://example.com/r/000123"), 0);
    // A line of white between the codes: a reader needs some around each symbol.
    ASSERT_EQ(POS_Output_PrintBuffAndFeedLines(1), 0);
    ASSERT_EQ(POS_Output_PrintBar2code(2, 3, 'H', 3, "VORN MTX-R410"), 0);
    ASSERT_EQ(POS_Control_CutPaper(0, 0), 0);
    std::string png = host.waitForPage(1);
    std::string read = zbarRead(png);
    // Searching instead of comparing the whole output leaves the order of the two symbols open.
    // The line end in the pattern still pins where the data stops.
    EXPECT_NE(read.find("QR-Code:https://example.com/r/000123\n"), std::string::npos) << read;
    EXPECT_NE(read.find("QR-Code:VORN MTX-R410\n"), std::string::npos) << read;
}

// Both label languages go over one connection to one host, so the CPCL label must come out as page
// 1 and the TSPL label as page 2.
TEST_F(SdkToVirtualPrinter, LabelCodesReadBack) {
    PrinterHost host;
    open(host);
    // The height (400) comes before the width (576), both in dots, as the image size checked below
    // shows.
    ASSERT_EQ(CPCL_PageSetup(0, 400, 1, 576), 0);
    ASSERT_EQ(CPCL_Draw2Barcode_QR(40, 40, 2, 6, "M", "CPCL-QR"), 0);
    ASSERT_EQ(CPCL_DrawBarcode(0, "128", 2, 1, 80, 300, 60, "CPCL128"), 0);
    ASSERT_EQ(CPCL_Form(), 0);
    ASSERT_EQ(CPCL_Print(), 0);
    // Here the width comes first and the unit is the millimetre: at 8 dots each, 60 by 40 makes
    // the 480 by 320 image expected below.
    ASSERT_EQ(TSPL_PageSetup(60, 40), 0);
    ASSERT_EQ(TSPL_CLS(), 0);
    ASSERT_EQ(TSPL_PrintBarCode2D(20, 20, 0, "M", 5, 0, "TSPL-QR"), 0);
    ASSERT_EQ(TSPL_PrintBarCode(200, 40, "39", 80, 1, 0, 2, 4, "TSPL39"), 0);
    ASSERT_EQ(TSPL_Print(1, 1), 0);
    std::string cpcl = host.waitForPage(1);
    std::string tspl = host.waitForPage(2);
    ASSERT_FALSE(tspl.empty());
    test::PngImage cpclImage = test::readPng(cpcl);
    EXPECT_EQ(cpclImage.width, 576);
    EXPECT_EQ(cpclImage.height, 400);
    test::PngImage tsplImage = test::readPng(tspl);
    EXPECT_EQ(tsplImage.width, 480);
    EXPECT_EQ(tsplImage.height, 320);
    std::string cpclRead = zbarRead(cpcl);
    EXPECT_NE(cpclRead.find("QR-Code:CPCL-QR\n"), std::string::npos) << cpclRead;
    EXPECT_NE(cpclRead.find("CODE-128:CPCL128\n"), std::string::npos) << cpclRead;
    std::string tsplRead = zbarRead(tspl);
    EXPECT_NE(tsplRead.find("QR-Code:TSPL-QR\n"), std::string::npos) << tsplRead;
    EXPECT_NE(tsplRead.find("CODE-39:TSPL39\n"), std::string::npos) << tsplRead;
}

// Checks every dot of the picture against the function that drew it, and the white to its right as
// well.
TEST_F(SdkToVirtualPrinter, BmpPictureComesOutDotForDot) {
    const int width = 100;
    const int height = 50;
    std::string bmp = ostrel::test::oneBitBmp(width, height, ostrel::test::scattered).writeTo("/tmp/picture.bmp");
    PrinterHost host;
    open(host);
    ASSERT_EQ(POS_Output_PrintBmpDirect(bmp.c_str()), 0);
    ASSERT_EQ(POS_Control_CutPaper(1, 0), 0);
    std::string png = host.waitForPage(1);
    ASSERT_FALSE(png.empty());
    test::PngImage image = test::readPng(png);
    for (int y = 0; y < height; ++y) {
        // A one-bit BMP row is padded to four bytes, so 100 dots take 16 bytes, or 128 dots. Going
        // on to 128 shows that no padding is printed as black; past the width the expected value
        // is white without asking scattered.
        for (int x = 0; x < 128; ++x) {
            bool expected = x < width && ostrel::test::scattered(x, y);
            ASSERT_EQ(image.black(kPrintAreaLeft + x, y), expected) << "dot " << x << "," << y;
        }
    }
}

// Takes the stored route: the picture is first downloaded under number 5 and then printed by that
// number, so both calls must use the same one.
TEST_F(SdkToVirtualPrinter, StoredPictureComesOutDotForDot) {
    const int width = 21;
    const int height = 9;
    std::vector<std::uint8_t> bmp = ostrel::test::oneBitBmp(width, height, ostrel::test::scattered).bytes();
    PrinterHost host;
    open(host);
    // The call leaves the download command in the SDK's global m_lpBuffer and returns its length.
    // The caller sends those bytes itself and then frees them.
    int length = InitUserBMPDownloadImage(bmp.data(), 5);
    ASSERT_GT(length, 0);
    ASSERT_EQ(POS_Output_PrintData(m_lpBuffer, length), 0);
    free(m_lpBuffer);
    // The pointer is global and outlives this test, so it is cleared to keep later code from
    // reaching freed memory.
    m_lpBuffer = nullptr;
    ASSERT_EQ(POS_Output_PrintFlashBmp(5), 0);
    ASSERT_EQ(POS_Control_CutPaper(1, 0), 0);
    test::PngImage image = test::readPng(host.waitForPage(1));
    for (int y = 0; y < height; ++y) {
        // 21 dots need three bytes a row, so the loop runs to 24 and covers the three filler dots,
        // which must stay white.
        for (int x = 0; x < 24; ++x) {
            ASSERT_EQ(image.black(kPrintAreaLeft + x, y), x < width && ostrel::test::scattered(x, y)) << x << "," << y;
        }
    }
}

TEST_F(SdkToVirtualPrinter, StatusQueriesFollowTheSimulatedState) {
    // The state is filled in before the host is built, since the host receives the options in its
    // constructor.
    ServerOptions options;
    options.printer.status.paper = PaperState::Out;
    options.printer.status.coverOpen = true;
    options.printer.status.recoverableError = true;
    PrinterHost host(options);
    open(host);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(1), 4);  // drawer shut: connector high
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(2), 2);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(3), 0);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(4), 1);
    EXPECT_EQ(QueryErrState(), 2);
    // The pulse is the one thing that changes the state during the test: the same query that gave
    // 4 above must now give 0.
    ASSERT_EQ(POS_Control_CashDraw(0, 25, 250), 0);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(1), 0);  // drawer open
}

}  // namespace
}  // namespace vp
