/*
 * Pins down the CPCL builders from three sides: the exact bytes sent for accepted arguments, the
 * code returned for refused ones, and the longest command allowed. Table rows hold a call and its
 * expected result, and a loop runs each call, checks the return value and then compares what
 * arrived through sent(). The tests share the PrinterSession fixture under a local alias. Limits
 * are split across two tables, the accepted edge in the first and the value just beyond it in the
 * second, so a changed range usually means editing both.
 */
#include <functional>
#include <string>
#include <vector>

#include "printer_session.h"

namespace ostrel::test {
namespace {

using CpclTest = PrinterSession;

// One accepted call and the full text it must produce, line ends included. The label goes into the
// failure message, as the lambda itself cannot be printed.
struct TextCase {
    const char *what;
    std::function<int()> call;
    std::string text;
};

TEST_F(CpclTest, Commands_SendTheirExactText) {
    // Some rows record behaviour that is easy to break. A page width of 0 leaves out the PW line
    // altogether. In the QR command the error level goes in front of the data, so "L" changes the
    // second line to "LA,x" while the M in the first line stays. SetHRI treats only the exact text
    // "OFF" as a switch and places anything else, even "off", after "24 0". Negative fonts, and
    // barcode widths or heights such as -1 and -2, are passed through unchecked.
    const std::vector<TextCase> cases = {
        {"Print", [] { return CPCL_Print(); }, "PRINT\r\n"},
        {"Form", [] { return CPCL_Form(); }, "FORM\r\n"},
        {"PageSetup without width", [] { return CPCL_PageSetup(0, 400, 1, 0); }, "! 0 200 200 400 1\r\n"},
        {"PageSetup with width", [] { return CPCL_PageSetup(0, 400, 1, 576); }, "! 0 200 200 400 1\r\nPW 576\r\n"},
        {"DrawText rotation 0", [] { return CPCL_DrawText(0, 4, 7, 0, 0, "Hi"); }, "TEXT 4 7 0 0 Hi\r\n"},
        {"DrawText rotation 1", [] { return CPCL_DrawText(1, 4, 0, 1, 2, "Hi"); }, "VTEXT 4 0 1 2 Hi\r\n"},
        {"DrawText rotation 2", [] { return CPCL_DrawText(2, 4, 0, 30, 40, "Hello"); }, "TEXT180 4 0 30 40 Hello\r\n"},
        {"DrawText rotation 3, font unchecked", [] { return CPCL_DrawText(3, -7, 0, 1, 2, "Hi"); }, "TEXT270 -7 0 1 2 Hi\r\n"},
        {"DrawBarcode vertical", [] { return CPCL_DrawBarcode(1, "128", 1, 1, 50, 10, 10, "123"); }, "VBARCODE 128 1 1 50 10 10 123\r\n"},
        {"DrawBarcode horizontal, ratio 30", [] { return CPCL_DrawBarcode(0, "UPCA", -1, 30, -2, 0, 0, "04210000526"); },
         "BARCODE UPCA -1 30 -2 0 0 04210000526\r\n"},
        {"DrawBarcode ratio 0", [] { return CPCL_DrawBarcode(0, "39", 2, 0, 40, 5, 6, "A"); }, "BARCODE 39 2 0 40 5 6 A\r\n"},
        {"QR", [] { return CPCL_Draw2Barcode_QR(10, 20, 2, 6, "M", "ABC"); }, "BARCODE QR 10 20 M 2 U 6\r\nMA,ABC\r\nENDQR\r\n"},
        {"QR lower bounds", [] { return CPCL_Draw2Barcode_QR(0, 0, 1, 1, "L", "x"); }, "BARCODE QR 0 0 M 1 U 1\r\nLA,x\r\nENDQR\r\n"},
        {"PDF417 lower bounds", [] { return CPCL_Draw2Barcode_PDF417(0, 0, 1, 1, 1, 1, "P"); },
         "BARCODE PDF-417 0 0 XD 1 YD 1 C 1 S 1 P\r\nENDPDF\r\n"},
        {"PDF417 upper bounds", [] { return CPCL_Draw2Barcode_PDF417(5, 6, 32, 32, 30, 8, "P"); },
         "BARCODE PDF-417 5 6 XD 32 YD 32 C 30 S 8 P\r\nENDPDF\r\n"},
        {"DrawBox", [] { return CPCL_DrawBox(0, 0, 200, 100, 2); }, "BOX 0 0 200 100 2\r\n"},
        {"DrawLine", [] { return CPCL_DrawLine(1, 2, 3, 4, 0); }, "LINE 1 2 3 4 0\r\n"},
        {"InverseLine", [] { return CPCL_InverseLine(1, 2, 3, 4, 5); }, "IL 1 2 3 4 5\r\n"},
        {"SetAlign left", [] { return CPCL_SetAlign(0); }, "LEFT\r\n"},
        {"SetAlign centre", [] { return CPCL_SetAlign(1); }, "CENTER\r\n"},
        {"SetAlign right", [] { return CPCL_SetAlign(2); }, "RIGHT\r\n"},
        {"SetBold 1", [] { return CPCL_SetBold(1); }, "SETBOLD 1\r\n"},
        {"SetBold 0", [] { return CPCL_SetBold(0); }, "SETBOLD 0\r\n"},
        {"SetHRI OFF", [] { return CPCL_SetHRI("OFF"); }, "BARCODE-TEXT OFF\r\n"},
        {"SetHRI offset", [] { return CPCL_SetHRI("5"); }, "BARCODE-TEXT 24 0 5\r\n"},
        {"SetHRI is case-sensitive", [] { return CPCL_SetHRI("off"); }, "BARCODE-TEXT 24 0 off\r\n"},
        {"SetInverseText", [] { return CPCL_SetInverseText(1); }, "INVERSE-TEXT 1\r\n"},
        {"SetPageRoate", [] { return CPCL_SetPageRoate(0); }, "PR 0\r\n"},
        {"SetSpaceing", [] { return CPCL_SetSpaceing(0); }, "SETSP 0\r\n"},
        {"SetUnderLineText 2", [] { return CPCL_SetUnderLineText(2); }, "UT 2\r\n"},
        {"SetUnderLineText 0", [] { return CPCL_SetUnderLineText(0); }, "UT 0\r\n"},
    };
    for (const TextCase &c : cases) {
        // Names the row in any failure below. The checks do not abort, so one wrong command still
        // lets the rest of the table run.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), 0);
        // Compares with a single command, so sent() has to hand over only the bytes that arrived
        // since its last call. Reading it in each round keeps one row's output from running into
        // the next.
        EXPECT_EQ(sent(), textBytes(c.text));
    }
}

// One refused call and its code. The code is stored per row because CPCL_PageSetup tells its
// arguments apart, whereas the other commands here answer -1 whatever was wrong.
struct RefusedCase {
    const char *what;
    std::function<int()> call;
    int code;
};

TEST_F(CpclTest, ArgumentsOutOfRange_AreRefusedWithTheirCodeAndSendNothing) {
    // Nearly every row breaks one argument and keeps the others valid, so a refusal can be traced
    // to that argument. The exception is "first failure decides": height, quantity and page width
    // are all -1, and the answer is -3 for the height, which fixes the order of the checks. The
    // upper limits sit one past the accepted value, for example ratio 31 after 30, QR unit 7 after
    // 6 and PDF417 security 9 after 8.
    const std::vector<RefusedCase> cases = {
        {"PageSetup offset", [] { return CPCL_PageSetup(-1, 400, 1, 0); }, -2},
        {"PageSetup height", [] { return CPCL_PageSetup(0, -1, 1, 0); }, -3},
        {"PageSetup quantity", [] { return CPCL_PageSetup(0, 400, -1, 0); }, -4},
        {"PageSetup pageWidth", [] { return CPCL_PageSetup(0, 400, 1, -1); }, -5},
        {"PageSetup first failure decides", [] { return CPCL_PageSetup(0, -1, -1, -1); }, -3},
        {"DrawText rotation -1", [] { return CPCL_DrawText(-1, 4, 0, 0, 0, "x"); }, -1},
        {"DrawText rotation 4", [] { return CPCL_DrawText(4, 4, 0, 0, 0, "x"); }, -1},
        {"DrawText size -1", [] { return CPCL_DrawText(0, 4, -1, 0, 0, "x"); }, -1},
        {"DrawText size 8", [] { return CPCL_DrawText(0, 4, 8, 0, 0, "x"); }, -1},
        {"DrawText x", [] { return CPCL_DrawText(0, 4, 0, -1, 0, "x"); }, -1},
        {"DrawText y", [] { return CPCL_DrawText(0, 4, 0, 0, -1, "x"); }, -1},
        {"DrawText null text", [] { return CPCL_DrawText(0, 4, 0, 0, 0, nullptr); }, -1},
        {"DrawBarcode vertical 2", [] { return CPCL_DrawBarcode(2, "128", 1, 1, 50, 0, 0, "1"); }, -1},
        {"DrawBarcode vertical -1", [] { return CPCL_DrawBarcode(-1, "128", 1, 1, 50, 0, 0, "1"); }, -1},
        {"DrawBarcode ratio 31", [] { return CPCL_DrawBarcode(1, "128", 1, 31, 50, 10, 10, "123"); }, -1},
        {"DrawBarcode ratio -1", [] { return CPCL_DrawBarcode(1, "128", 1, -1, 50, 10, 10, "123"); }, -1},
        {"DrawBarcode x", [] { return CPCL_DrawBarcode(0, "128", 1, 1, 50, -1, 0, "1"); }, -1},
        {"DrawBarcode y", [] { return CPCL_DrawBarcode(0, "128", 1, 1, 50, 0, -1, "1"); }, -1},
        {"DrawBarcode null type", [] { return CPCL_DrawBarcode(0, nullptr, 1, 1, 50, 0, 0, "1"); }, -1},
        {"DrawBarcode null data", [] { return CPCL_DrawBarcode(0, "128", 1, 1, 50, 0, 0, nullptr); }, -1},
        {"QR x", [] { return CPCL_Draw2Barcode_QR(-1, 0, 2, 6, "M", "A"); }, -1},
        {"QR y", [] { return CPCL_Draw2Barcode_QR(0, -1, 2, 6, "M", "A"); }, -1},
        {"QR model 0", [] { return CPCL_Draw2Barcode_QR(0, 0, 0, 6, "M", "A"); }, -1},
        {"QR model 3", [] { return CPCL_Draw2Barcode_QR(0, 0, 3, 6, "M", "A"); }, -1},
        {"QR unit 0", [] { return CPCL_Draw2Barcode_QR(0, 0, 2, 0, "M", "A"); }, -1},
        {"QR unit 7", [] { return CPCL_Draw2Barcode_QR(10, 20, 2, 7, "M", "ABC"); }, -1},
        {"QR null ecc", [] { return CPCL_Draw2Barcode_QR(0, 0, 2, 6, nullptr, "A"); }, -1},
        {"QR null data", [] { return CPCL_Draw2Barcode_QR(0, 0, 2, 6, "M", nullptr); }, -1},
        {"PDF417 x", [] { return CPCL_Draw2Barcode_PDF417(-1, 0, 1, 1, 1, 1, "P"); }, -1},
        {"PDF417 y", [] { return CPCL_Draw2Barcode_PDF417(0, -1, 1, 1, 1, 1, "P"); }, -1},
        {"PDF417 xd 0", [] { return CPCL_Draw2Barcode_PDF417(0, 0, 0, 1, 1, 1, "P"); }, -1},
        {"PDF417 xd 33", [] { return CPCL_Draw2Barcode_PDF417(0, 0, 33, 1, 1, 1, "P"); }, -1},
        {"PDF417 yd 0", [] { return CPCL_Draw2Barcode_PDF417(0, 0, 1, 0, 1, 1, "P"); }, -1},
        {"PDF417 yd 33", [] { return CPCL_Draw2Barcode_PDF417(0, 0, 1, 33, 1, 1, "P"); }, -1},
        {"PDF417 columns 0", [] { return CPCL_Draw2Barcode_PDF417(0, 0, 1, 1, 0, 1, "P"); }, -1},
        {"PDF417 columns 31", [] { return CPCL_Draw2Barcode_PDF417(0, 0, 1, 1, 31, 1, "P"); }, -1},
        {"PDF417 security 0", [] { return CPCL_Draw2Barcode_PDF417(0, 0, 1, 1, 1, 0, "P"); }, -1},
        {"PDF417 security 9", [] { return CPCL_Draw2Barcode_PDF417(0, 0, 1, 1, 1, 9, "P"); }, -1},
        {"PDF417 null data", [] { return CPCL_Draw2Barcode_PDF417(0, 0, 1, 1, 1, 1, nullptr); }, -1},
        {"DrawBox x0", [] { return CPCL_DrawBox(-1, 0, 0, 0, 0); }, -1},
        {"DrawBox y0", [] { return CPCL_DrawBox(0, -1, 0, 0, 0); }, -1},
        {"DrawBox x1", [] { return CPCL_DrawBox(0, 0, -1, 0, 0); }, -1},
        {"DrawBox y1", [] { return CPCL_DrawBox(0, 0, 0, -1, 0); }, -1},
        {"DrawBox lineWidth", [] { return CPCL_DrawBox(0, 0, 0, 0, -1); }, -1},
        {"DrawLine lineWidth", [] { return CPCL_DrawLine(0, 0, 0, 0, -1); }, -1},
        {"DrawLine x0", [] { return CPCL_DrawLine(-1, 0, 0, 0, 0); }, -1},
        {"InverseLine y1", [] { return CPCL_InverseLine(0, 0, 0, -1, 0); }, -1},
        {"SetAlign 3", [] { return CPCL_SetAlign(3); }, -1},
        {"SetAlign -1", [] { return CPCL_SetAlign(-1); }, -1},
        {"SetBold 2", [] { return CPCL_SetBold(2); }, -1},
        {"SetBold -1", [] { return CPCL_SetBold(-1); }, -1},
        {"SetHRI null", [] { return CPCL_SetHRI(nullptr); }, -1},
        {"SetInverseText 2", [] { return CPCL_SetInverseText(2); }, -1},
        {"SetInverseText -1", [] { return CPCL_SetInverseText(-1); }, -1},
        {"SetPageRoate 2", [] { return CPCL_SetPageRoate(2); }, -1},
        {"SetPageRoate -1", [] { return CPCL_SetPageRoate(-1); }, -1},
        {"SetSpaceing -1", [] { return CPCL_SetSpaceing(-1); }, -1},
        {"SetUnderLineText 3", [] { return CPCL_SetUnderLineText(3); }, -1},
        {"SetUnderLineText -1", [] { return CPCL_SetUnderLineText(-1); }, -1},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.code);
        // The return code alone is not enough, because -1 is also what a failed write gives. Empty
        // output shows that the command was turned down before any part of it was sent.
        EXPECT_EQ(sent(), Bytes{});
    }
}

TEST_F(CpclTest, CommandOf255Characters_IsSentAndOneMoreIsRefused) {
    // "TEXT 4 0 0 0 " and CR LF take 15 characters.
    const std::string fits(240, 'F');
    // 300 characters exceed the limit on their own, so the length of the fixed text around them
    // does not matter for the commands that use this string.
    const std::string farTooLong(300, 'W');
    // One character more than the longest text that fits: 241 + 15 = 256.
    const std::string tooLong(241, 'L');
    EXPECT_EQ(CPCL_DrawText(0, 4, 0, 0, 0, fits.c_str()), 0);
    // Kept in a variable because two checks need the bytes, and a second sent() would not return
    // them again.
    Bytes got = sent();
    EXPECT_EQ(got.size(), 255u);
    // Checks the content as well as the size, so that a command cut to 255 characters and missing
    // its line end would not pass.
    EXPECT_EQ(got, textBytes("TEXT 4 0 0 0 " + fits + "\r\n"));

    EXPECT_EQ(CPCL_DrawText(0, 4, 0, 0, 0, tooLong.c_str()), -1);
    // The limit is tried on builders with other layouts too: the QR command spreads over three
    // lines, and SetHRI adds only a short prefix.
    EXPECT_EQ(CPCL_Draw2Barcode_QR(0, 0, 2, 6, "M", farTooLong.c_str()), -1);
    EXPECT_EQ(CPCL_SetHRI(farTooLong.c_str()), -1);
    // A single check covers the three refused calls above; anything sent by one of them, even a
    // shortened command, would show up here.
    EXPECT_EQ(sent(), Bytes{});
}

TEST_F(CpclTest, Builders_WriteNoLogLinesOfTheirOwn) {
    // One accepted and one refused call are made, since a log line might be written on either
    // path. Alignment 7 lies outside the accepted 0 to 2.
    ASSERT_EQ(CPCL_PageSetup(0, 400, 1, 576), 0);
    ASSERT_EQ(CPCL_SetAlign(7), -1);
    // The whole list is compared with an empty one, so a text left over from setting up the
    // session would fail this test as well.
    EXPECT_EQ(printerTexts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace ostrel::test
