/*
 * Checks the TSPL functions by calling them over an open printer session and comparing the return
 * code with the bytes that went out. Most cases live in tables of lambdas: one table for calls
 * that must send an exact text, one for printer settings and one for calls that must be refused
 * without sending anything. The remaining tests cover the length limit of a command, the bitmap
 * call and the status query, whose answer is also left in the global buffers gCmdBuf and gRcvBuf.
 * The tables rely on sent() giving just the bytes of the latest call, so it has to be read after
 * every call.
 */
#include <functional>
#include <string>
#include <vector>

#include "printer_session.h"

namespace ostrel::test {
namespace {

using TsplTest = PrinterSession;

// One call and the text it must send. The call is held as a function so that it runs inside the
// loop, when its row's bytes can be told apart, and not while the table is being built. The field
// what names the row in a failure message.
struct TextCase {
    const char *what;
    std::function<int()> call;
    std::string text;
};

// The rows also pin down how arguments are translated. Font 0 becomes TSS24.BF2 and font 1 becomes
// TST24.BF2. A code page that is not known falls back to 437 and an unknown country to 001, both
// still returning 0. Country numbers are padded to three digits, so 49 goes out as 049. A beep
// takes two commands, SOUND and then BEEP, sent by one call.
TEST_F(TsplTest, Commands_SendTheirExactText) {
    const std::vector<TextCase> cases = {
        {"CLS", [] { return TSPL_CLS(); }, "CLS\r\n"},
        {"PageSetup", [] { return TSPL_PageSetup(60, 40); }, "SIZE 60 mm,40 mm\r\n"},
        {"SetGAP", [] { return TSPL_SetGAP(2, 0); }, "GAP 2mm,0mm\r\n"},
        {"SetBline 203", [] { return TSPL_SetBline(203, 0); }, "BLINE 203mm,0mm\r\n"},
        {"SetBline 0", [] { return TSPL_SetBline(0, 5); }, "BLINE 0mm,5mm\r\n"},
        {"SetLabelReference", [] { return TSPL_SetLabelReference(0, 0); }, "REFERENCE 0,0\r\n"},
        {"DrawLine", [] { return TSPL_DrawLine(1, 2, 300, 4); }, "BAR 1,2,300,4\r\n"},
        {"DrawBorder", [] { return TSPL_DrawBorder(0, 0, 400, 300, 3); }, "BOX 0,0,400,300,3\r\n"},
        {"DrawCircle", [] { return TSPL_DrawCircle(10, 10, 50, 0); }, "CIRCLE 10,10,50,0\r\n"},
        {"ReverseArea", [] { return TSPL_ReverseArea(1, 2, 3, 4); }, "REVERSE 1,2,3,4\r\n"},
        {"EraseArea", [] { return TSPL_EraseArea(1, 2, 3, 4); }, "ERASE 1,2,3,4\r\n"},
        {"PrintText font 1", [] { return TSPL_PrintText(10, 20, 1, 90, 2, 2, "ABC"); }, "TEXT 10,20,\"TST24.BF2\",90,2,2,\"ABC\"\r\n"},
        {"PrintText font 0, lowest", [] { return TSPL_PrintText(0, 0, 0, 0, 1, 1, "a"); }, "TEXT 0,0,\"TSS24.BF2\",0,1,1,\"a\"\r\n"},
        {"PrintText highest", [] { return TSPL_PrintText(0, 0, 0, 270, 4, 4, "a"); }, "TEXT 0,0,\"TSS24.BF2\",270,4,4,\"a\"\r\n"},
        {"PrintText 180", [] { return TSPL_PrintText(0, 0, 0, 180, 1, 1, "a"); }, "TEXT 0,0,\"TSS24.BF2\",180,1,1,\"a\"\r\n"},
        {"PrintBarCode", [] { return TSPL_PrintBarCode(10, 10, "128", 50, 1, 0, 2, 4, "12345"); },
         "BARCODE 10,10,\"128\",50,1,0,2,4,\"12345\"\r\n"},
        {"PrintBarCode bounds", [] { return TSPL_PrintBarCode(0, 0, "39", 0, 0, 270, 1, 7, "A"); },
         "BARCODE 0,0,\"39\",0,0,270,1,7,\"A\"\r\n"},
        {"PrintBarCode narrow 3, wide 1", [] { return TSPL_PrintBarCode(0, 0, "39", 0, 0, 90, 3, 1, "A"); },
         "BARCODE 0,0,\"39\",0,0,90,3,1,\"A\"\r\n"},
        {"PrintBarCode2D ignores its third argument", [] { return TSPL_PrintBarCode2D(5, 5, 99, "M", 4, 0, "hi"); },
         "QRCODE 5,5,M,4,A,0,\"hi\"\r\n"},
        {"PrintBarCode2D cell 0, rotation 270", [] { return TSPL_PrintBarCode2D(0, 0, -1, "H", 0, 270, "x"); },
         "QRCODE 0,0,H,0,A,270,\"x\"\r\n"},
        {"Print", [] { return TSPL_Print(1, 0); }, "PRINT 1,0\r\n"},
        {"Formfeed ignores distance", [] { return TSPL_SetPaperbackOrPaperFeed(0, 100); }, "FORMFEED\r\n"},
        {"Backfeed", [] { return TSPL_SetPaperbackOrPaperFeed(1, 100); }, "BACKFEED 100\r\n"},
        {"Backfeed 0", [] { return TSPL_SetPaperbackOrPaperFeed(1, 0); }, "BACKFEED 0\r\n"},
        {"CodePage 1251 is unknown", [] { return TSPL_SelectGodePage(1251); }, "CODEPAGE 437\r\n"},
        {"CodePage 0 is unknown", [] { return TSPL_SelectGodePage(0); }, "CODEPAGE 437\r\n"},
        {"CodePage 850", [] { return TSPL_SelectGodePage(850); }, "CODEPAGE 850\r\n"},
        {"CodePage 1254", [] { return TSPL_SelectGodePage(1254); }, "CODEPAGE 1254\r\n"},
        {"Country 49", [] { return TSPL_SelectCountry(49); }, "COUNTRY 049\r\n"},
        {"Country 2", [] { return TSPL_SelectCountry(2); }, "COUNTRY 002\r\n"},
        {"Country 61", [] { return TSPL_SelectCountry(61); }, "COUNTRY 061\r\n"},
        {"Country 1", [] { return TSPL_SelectCountry(1); }, "COUNTRY 001\r\n"},
        {"Country 55 is unknown", [] { return TSPL_SelectCountry(55); }, "COUNTRY 001\r\n"},
        {"Country 0 is unknown", [] { return TSPL_SelectCountry(0); }, "COUNTRY 001\r\n"},
        {"Beep", [] { return TSPL_Beep(3, 100); }, "SOUND 3,100\r\nBEEP\r\n"},
        {"Beep bounds", [] { return TSPL_Beep(9, 4095); }, "SOUND 9,4095\r\nBEEP\r\n"},
        {"Beep lower bounds", [] { return TSPL_Beep(1, 1); }, "SOUND 1,1\r\nBEEP\r\n"},
        {"OpenCashBox takes any times", [] { return TSPL_OpenCashBox(-5, 300); }, "CASHDRAWER 0,-5,300\r\n"},
        {"GetPrinterName", [] { return TSPL_GetPrinterName(); }, "~!T\r\n"},
        {"PrintSelfTestTSP", [] { return TSPL_PrintSelfTestTSP(); }, "SELFTEST\r\n"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), 0);
        // Reading sent() in every pass keeps the rows apart: the expected text is that of this row
        // alone, so bytes left over from an earlier row would make the comparison fail.
        EXPECT_EQ(sent(), textBytes(c.text));
    }
}

// Takes settings 1 to 14 at the values they accept. Settings 8 and 9 have no parameter in their
// command, so odd values such as 77 or -5 are accepted and dropped. Settings 6 and 7 are signed
// and run from -203 to 203, while on/off settings turn 0 into OFF and 1 into ON.
TEST_F(TsplTest, SetPrinter_SendsEachSettingAtItsBounds) {
    struct SettingCase {
        int setting;
        int value;
        std::string text;
    };
    // Setting 1 is a two-valued setting too, but it sends the digit itself: value 1 gives
    // DIRECTION 1, not ON.
    const std::vector<SettingCase> cases = {
        {1, 0, "DIRECTION 0\r\n"},     {1, 1, "DIRECTION 1\r\n"},     {2, 0, "FEED 0\r\n"},
        {2, 1000, "FEED 1000\r\n"},    {3, 0, "SET REPRINT OFF\r\n"}, {3, 1, "SET REPRINT ON\r\n"},
        {4, 0, "SPEED 0\r\n"},         {4, 9, "SPEED 9\r\n"},         {5, 0, "DENSITY 0\r\n"},
        {5, 15, "DENSITY 15\r\n"},     {6, -203, "SHIFT -203\r\n"},   {6, 203, "SHIFT 203\r\n"},
        {7, -203, "OFFSET -203\r\n"},  {7, 203, "OFFSET 203\r\n"},    {8, 77, "FORMFEED\r\n"},
        {8, -1, "FORMFEED\r\n"},       {9, -5, "HOME\r\n"},           {10, 0, "SET PRINTKEY OFF\r\n"},
        {10, 1, "SET PRINTKEY ON\r\n"}, {11, 1, "SET KEY1 ON\r\n"},   {12, 0, "SET KEY2 OFF\r\n"},
        {13, 1, "SET TEAR ON\r\n"},    {14, 0, "SET PEEL OFF\r\n"},   {14, 1, "SET PEEL ON\r\n"},
    };
    for (const SettingCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "setting " << c.setting << " value " << c.value);
        EXPECT_EQ(TSPL_SetPrinter(c.setting, c.value), 0);
        EXPECT_EQ(sent(), textBytes(c.text));
    }
}

// One call that must fail, with the exact code it must return. The code is part of the row because
// PrintText reports which argument was wrong, where the other functions return -1 for every
// refusal listed here.
struct RefusedCase {
    const char *what;
    std::function<int()> call;
    int code;
};

// Most rows spoil one argument of an otherwise valid call, so the code can be traced to that
// argument. PrintText returns -2 for the position, -3 for the font, -4 for the rotation, -5 for
// xMul and -6 for yMul, and -1 for a null text. The row with position, font, rotation and both
// multipliers wrong expects -2, which shows that the position is checked first. Limits are tested
// one step outside: 204 where 203 is accepted, 1001 where 1000 is, 4096 where 4095 is.
TEST_F(TsplTest, ArgumentsOutOfRange_AreRefusedWithTheirCodeAndSendNothing) {
    const std::vector<RefusedCase> cases = {
        {"PageSetup width", [] { return TSPL_PageSetup(-1, 40); }, -1},
        {"PageSetup height", [] { return TSPL_PageSetup(60, -1); }, -1},
        {"SetGAP gap", [] { return TSPL_SetGAP(-1, 0); }, -1},
        {"SetGAP offset", [] { return TSPL_SetGAP(0, -1); }, -1},
        {"SetBline 204", [] { return TSPL_SetBline(204, 0); }, -1},
        {"SetBline -1", [] { return TSPL_SetBline(-1, 0); }, -1},
        {"SetBline extra", [] { return TSPL_SetBline(0, -1); }, -1},
        {"SetLabelReference x", [] { return TSPL_SetLabelReference(-1, 0); }, -1},
        {"SetLabelReference y", [] { return TSPL_SetLabelReference(0, -1); }, -1},
        {"DrawLine height", [] { return TSPL_DrawLine(0, 0, 0, -1); }, -1},
        {"DrawLine x", [] { return TSPL_DrawLine(-1, 0, 0, 0); }, -1},
        {"DrawBorder thickness", [] { return TSPL_DrawBorder(0, 0, 0, 0, -1); }, -1},
        {"DrawBorder y1", [] { return TSPL_DrawBorder(0, 0, 0, -1, 0); }, -1},
        {"DrawCircle diameter", [] { return TSPL_DrawCircle(0, 0, -1, 0); }, -1},
        {"DrawCircle thickness", [] { return TSPL_DrawCircle(0, 0, 0, -1); }, -1},
        {"ReverseArea width", [] { return TSPL_ReverseArea(0, 0, -1, 0); }, -1},
        {"EraseArea y", [] { return TSPL_EraseArea(0, -1, 0, 0); }, -1},
        {"PrintText x", [] { return TSPL_PrintText(-1, 0, 0, 0, 1, 1, "a"); }, -2},
        {"PrintText y", [] { return TSPL_PrintText(0, -1, 0, 0, 1, 1, "a"); }, -2},
        {"PrintText font 2", [] { return TSPL_PrintText(0, 0, 2, 0, 1, 1, "a"); }, -3},
        {"PrintText font -1", [] { return TSPL_PrintText(0, 0, -1, 0, 1, 1, "a"); }, -3},
        {"PrintText rotation 45", [] { return TSPL_PrintText(0, 0, 0, 45, 1, 1, "a"); }, -4},
        {"PrintText rotation 360", [] { return TSPL_PrintText(0, 0, 0, 360, 1, 1, "a"); }, -4},
        {"PrintText xMul 5", [] { return TSPL_PrintText(0, 0, 0, 0, 5, 1, "a"); }, -5},
        {"PrintText xMul 0", [] { return TSPL_PrintText(0, 0, 0, 0, 0, 1, "a"); }, -5},
        {"PrintText yMul 5", [] { return TSPL_PrintText(0, 0, 0, 0, 1, 5, "a"); }, -6},
        {"PrintText yMul 0", [] { return TSPL_PrintText(0, 0, 0, 0, 1, 0, "a"); }, -6},
        {"PrintText first failure decides", [] { return TSPL_PrintText(-1, 0, 9, 45, 9, 9, "a"); }, -2},
        {"PrintText null text", [] { return TSPL_PrintText(0, 0, 0, 0, 1, 1, nullptr); }, -1},
        {"PrintBarCode x", [] { return TSPL_PrintBarCode(-1, 0, "128", 50, 1, 0, 2, 4, "1"); }, -1},
        {"PrintBarCode height", [] { return TSPL_PrintBarCode(0, 0, "128", -1, 1, 0, 2, 4, "1"); }, -1},
        {"PrintBarCode readable 2", [] { return TSPL_PrintBarCode(0, 0, "128", 50, 2, 0, 2, 4, "1"); }, -1},
        {"PrintBarCode readable -1", [] { return TSPL_PrintBarCode(0, 0, "128", 50, -1, 0, 2, 4, "1"); }, -1},
        {"PrintBarCode rotation 1", [] { return TSPL_PrintBarCode(0, 0, "128", 50, 1, 1, 2, 4, "1"); }, -1},
        {"PrintBarCode narrow 0", [] { return TSPL_PrintBarCode(0, 0, "128", 50, 1, 0, 0, 4, "1"); }, -1},
        {"PrintBarCode narrow 4", [] { return TSPL_PrintBarCode(0, 0, "128", 50, 1, 0, 4, 4, "1"); }, -1},
        {"PrintBarCode wide 0", [] { return TSPL_PrintBarCode(0, 0, "128", 50, 1, 0, 2, 0, "1"); }, -1},
        {"PrintBarCode wide 8", [] { return TSPL_PrintBarCode(10, 10, "128", 50, 1, 0, 2, 8, "12345"); }, -1},
        {"PrintBarCode null type", [] { return TSPL_PrintBarCode(0, 0, nullptr, 50, 1, 0, 2, 4, "1"); }, -1},
        {"PrintBarCode null data", [] { return TSPL_PrintBarCode(0, 0, "128", 50, 1, 0, 2, 4, nullptr); }, -1},
        {"PrintBarCode2D x", [] { return TSPL_PrintBarCode2D(-1, 0, 0, "M", 4, 0, "hi"); }, -1},
        {"PrintBarCode2D y", [] { return TSPL_PrintBarCode2D(0, -1, 0, "M", 4, 0, "hi"); }, -1},
        {"PrintBarCode2D cellWidth", [] { return TSPL_PrintBarCode2D(0, 0, 0, "M", -1, 0, "hi"); }, -1},
        {"PrintBarCode2D rotation", [] { return TSPL_PrintBarCode2D(0, 0, 0, "M", 4, 45, "hi"); }, -1},
        {"PrintBarCode2D null ecc", [] { return TSPL_PrintBarCode2D(0, 0, 0, nullptr, 4, 0, "hi"); }, -1},
        {"PrintBarCode2D null data", [] { return TSPL_PrintBarCode2D(0, 0, 0, "M", 4, 0, nullptr); }, -1},
        {"Print sets", [] { return TSPL_Print(-1, 1); }, -1},
        {"Print copies", [] { return TSPL_Print(1, -1); }, -1},
        {"PaperFeed backfeed 2", [] { return TSPL_SetPaperbackOrPaperFeed(2, 0); }, -1},
        {"PaperFeed backfeed -1", [] { return TSPL_SetPaperbackOrPaperFeed(-1, 0); }, -1},
        {"PaperFeed distance", [] { return TSPL_SetPaperbackOrPaperFeed(0, -1); }, -1},
        {"SetPrinter setting 0", [] { return TSPL_SetPrinter(0, 0); }, -1},
        {"SetPrinter setting 15", [] { return TSPL_SetPrinter(15, 0); }, -1},
        {"SetPrinter direction 2", [] { return TSPL_SetPrinter(1, 2); }, -1},
        {"SetPrinter feed 1001", [] { return TSPL_SetPrinter(2, 1001); }, -1},
        {"SetPrinter feed -1", [] { return TSPL_SetPrinter(2, -1); }, -1},
        {"SetPrinter reprint 2", [] { return TSPL_SetPrinter(3, 2); }, -1},
        {"SetPrinter speed -1", [] { return TSPL_SetPrinter(4, -1); }, -1},
        {"SetPrinter density 16", [] { return TSPL_SetPrinter(5, 16); }, -1},
        {"SetPrinter density -1", [] { return TSPL_SetPrinter(5, -1); }, -1},
        {"SetPrinter shift 204", [] { return TSPL_SetPrinter(6, 204); }, -1},
        {"SetPrinter shift -204", [] { return TSPL_SetPrinter(6, -204); }, -1},
        {"SetPrinter offset 204", [] { return TSPL_SetPrinter(7, 204); }, -1},
        {"SetPrinter offset -204", [] { return TSPL_SetPrinter(7, -204); }, -1},
        {"SetPrinter printkey -1", [] { return TSPL_SetPrinter(10, -1); }, -1},
        {"SetPrinter key1 2", [] { return TSPL_SetPrinter(11, 2); }, -1},
        {"SetPrinter key2 2", [] { return TSPL_SetPrinter(12, 2); }, -1},
        {"SetPrinter tear 2", [] { return TSPL_SetPrinter(13, 2); }, -1},
        {"SetPrinter peel 2", [] { return TSPL_SetPrinter(14, 2); }, -1},
        {"CodePage -5", [] { return TSPL_SelectGodePage(-5); }, -1},
        {"Country -1", [] { return TSPL_SelectCountry(-1); }, -1},
        {"Beep level 0", [] { return TSPL_Beep(0, 100); }, -1},
        {"Beep level 10", [] { return TSPL_Beep(10, 100); }, -1},
        {"Beep interval 0", [] { return TSPL_Beep(3, 0); }, -1},
        {"Beep interval 4096", [] { return TSPL_Beep(3, 4096); }, -1},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.code);
        // The check has to come before any output: a refused command that had already sent its
        // first part would leave the printer with a broken line that swallows the next command.
        EXPECT_EQ(sent(), Bytes{});
    }
}

// The limit applies to the finished command with its quotes and line end, not to the text
// argument. The empty frame is 31 characters long, so a text of 224 gives exactly 255 and is sent,
// while 225 gives 256 and is refused.
TEST_F(TsplTest, CommandOf255Characters_IsSentAndOneMoreIsRefused) {
    const std::string frame = "TEXT 0,0,\"TSS24.BF2\",0,1,1,\"\"\r\n";
    // Derived from the frame, so the text fills the command up to the limit whatever the fixed
    // part measures.
    const std::string fits(255 - frame.size(), 'F');
    const std::string farTooLong(300, 'W');
    const std::string tooLong(fits.size() + 1, 'L');
    EXPECT_EQ(TSPL_PrintText(0, 0, 0, 0, 1, 1, fits.c_str()), 0);
    Bytes got = sent();
    EXPECT_EQ(got.size(), 255u);
    EXPECT_EQ(got, textBytes("TEXT 0,0,\"TSS24.BF2\",0,1,1,\"" + fits + "\"\r\n"));

    // An overlong command returns -1, the same code as a null text, and not one of the codes from
    // -2 to -6 that PrintText uses for a bad number.
    EXPECT_EQ(TSPL_PrintText(0, 0, 0, 0, 1, 1, tooLong.c_str()), -1);
    EXPECT_EQ(TSPL_PrintBarCode(0, 0, "128", 50, 1, 0, 2, 4, farTooLong.c_str()), -1);
    // Here the long string is the error correction argument and the data is a single character, so
    // the limit must count every string that goes into the command.
    EXPECT_EQ(TSPL_PrintBarCode2D(0, 0, 0, farTooLong.c_str(), 4, 0, "x"), -1);
    EXPECT_EQ(sent(), Bytes{});
}

// The call has no result to check, so the test looks at both outputs: no bytes to the printer and
// no printer texts.
TEST_F(TsplTest, DrawBitmap_SendsNothing) {
    TSPL_DrawBitmap();
    EXPECT_EQ(sent(), Bytes{});
    EXPECT_EQ(printerTexts(), std::vector<std::string>{});
}

const Bytes kStatusRequest = {0x1B, 0x21, 0x3F};

// Status 0 means the printer answered with the byte 0x00. Afterwards the request is still in
// gCmdBuf with length 3 and the answer in gRcvBuf with length 1, where a caller can read it.
TEST_F(TsplTest, Status_NoFaultReplyGivesZeroAndStaysInTheSharedBuffers) {
    printer.reply(kStatusRequest, {0x00});
    // A value other than the expected answer goes in first. Without it, a buffer that was zero all
    // along would pass the check for 0x00 below.
    gRcvBuf[0] = 0xEE;
    EXPECT_EQ(TSPL_GetPrinterStatus(), 0);
    EXPECT_EQ(printer.received(), kStatusRequest);
    EXPECT_EQ(Bytes(gCmdBuf, gCmdBuf + 3), kStatusRequest);
    EXPECT_EQ(gCmdBufLen, 3);
    EXPECT_EQ(gRcvBuf[0], 0x00);
    EXPECT_EQ(gRcvBufLen, 1);
}

// Any fault is reported as the one code -3, so which fault it is can only be learned from the raw
// byte in gRcvBuf[0].
TEST_F(TsplTest, Status_FaultReplyGivesMinusThreeWithTheByteInTheReceiveBuffer) {
    printer.reply(kStatusRequest, {0x04});
    EXPECT_EQ(TSPL_GetPrinterStatus(), -3);
    EXPECT_EQ(gRcvBuf[0], 0x04);
}

// Silence gives -3 just as a fault does. The receive buffer tells the two apart: it holds 0x00
// here, against 0x04 in the fault test above, since an answer of 0x00 would have returned 0.
TEST_F(TsplTest, Status_NoReplyBeforeTheConnectionClosesGivesMinusThree) {
    printer.hangUpOn(kStatusRequest, FakePrinter::Hangup::Close);
    EXPECT_EQ(TSPL_GetPrinterStatus(), -3);
    EXPECT_EQ(gRcvBuf[0], 0x00);
    EXPECT_TRUE(logHas("Kvex_net_read not data ret:0\n"));
}

}  // namespace
}  // namespace ostrel::test
