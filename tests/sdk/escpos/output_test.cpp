/*
 * Runs the POS_Output_ print commands against the fake printer of the session and compares what
 * arrives, byte for byte, with what each call should send. Two tables of lambdas carry most of the
 * work: one lists accepted calls with their bytes, the other refused calls with their return code
 * and log text. A loop makes each call, then uses sent() to take just the bytes that arrived since
 * the previous row, so the rows share one open port without mixing. The remaining tests cover the
 * QR level codes, the order of the log lines, the shared command buffer gCmdBuf and writes on a
 * closed port.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "printer_session.h"

namespace ostrel::test {
namespace {

using OutputTest = PrinterSession;

// Joins the parts in the order given, so an expected command can be written as literal header
// bytes, then textBytes() of the data, then a literal tail. A part such as {0x00} is one zero
// byte, not an empty part.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// One accepted call. The call is stored rather than made here, because the loop has to make it
// itself and collect its bytes before the next row runs.
struct SentCase {
    const char *what;
    std::function<int()> call;
    Bytes bytes;
};

// The first form (m 0 to 6) puts 12 bytes before the data and a NUL after it, so 12 + 1011 + 1 =
// 1024 bytes. One more character is refused, as the table of bad arguments shows.
const std::string kLongest1stForm(1011, '7');
// The second form (m 65 to 73) sends the data length in a single byte instead of a closing NUL, so
// 255 (0xFF) is the most it can state, well before the total size matters: 13 + 255 = 268 bytes.
const std::string kLongest2ndForm(255, 'A');
// A 2D command has 10 bytes before the data and nothing after it, so 10 + 1014 = 1024 bytes, the
// same total as the longest first-form barcode.
const std::string kLongest2D(1014, 'Q');

TEST_F(OutputTest, Commands_SendTheirExactBytes) {
    // Static, so the lambda can name it without a capture. It ends in a NUL to show that PrintData
    // goes by the size it is given and does not stop at a zero byte as a string would.
    static const unsigned char resetWithNul[] = {0x1B, 0x40, 0x00};
    // The expected bytes hold the parameters at their limits. A feed of 300 lines is accepted but
    // sent as one byte: 300 is 0x12C, of which 0x2C (44) remains. Barcode commands carry width,
    // height, HRI position and symbology in that order, then the data. For 2D codes the length
    // takes two bytes, low byte first: 1014 is 0x03F6, sent as 0xF6, 0x03.
    const std::vector<SentCase> cases = {
        {"PrintString AB", [] { return POS_Output_PrintString("AB"); }, {0x41, 0x42}},
        {"PrintString keeps its line feed", [] { return POS_Output_PrintString("x\n"); }, {0x78, 0x0A}},
        {"PrintData sends the NUL", [] { return POS_Output_PrintData(resetWithNul, 3); }, {0x1B, 0x40, 0x00}},
        {"PrintBuffAndFeedLines 0", [] { return POS_Output_PrintBuffAndFeedLines(0); }, {0x1B, 0x64, 0x00}},
        {"PrintBuffAndFeedLines 300", [] { return POS_Output_PrintBuffAndFeedLines(300); }, {0x1B, 0x64, 0x2C}},
        {"Bar1code EAN-13, first form",
         [] { return POS_Output_PrintBar1code(2, 3, 100, 2, "5601234567891"); },
         concat({{0x1D, 0x77, 0x03, 0x1D, 0x68, 0x64, 0x1D, 0x48, 0x02, 0x1D, 0x6B, 0x02},
                 textBytes("5601234567891"),
                 {0x00}})},
        {"Bar1code CODE128, second form",
         [] { return POS_Output_PrintBar1code(73, 2, 80, 0, "ABC"); },
         {0x1D, 0x77, 0x02, 0x1D, 0x68, 0x50, 0x1D, 0x48, 0x00, 0x1D, 0x6B, 0x49, 0x03, 0x41, 0x42, 0x43}},
        {"Bar1code lowest symbologies and HRI both",
         [] { return POS_Output_PrintBar1code(0, 1, 1, 3, ""); },
         {0x1D, 0x77, 0x01, 0x1D, 0x68, 0x01, 0x1D, 0x48, 0x03, 0x1D, 0x6B, 0x00, 0x00}},
        {"Bar1code CODEBAR first form, m 6", [] { return POS_Output_PrintBar1code(6, 2, 50, 1, "A1A"); },
         {0x1D, 0x77, 0x02, 0x1D, 0x68, 0x32, 0x1D, 0x48, 0x01, 0x1D, 0x6B, 0x06, 0x41, 0x31, 0x41, 0x00}},
        {"Bar1code UPC-A second form, m 65", [] { return POS_Output_PrintBar1code(65, 2, 50, 1, "1"); },
         {0x1D, 0x77, 0x02, 0x1D, 0x68, 0x32, 0x1D, 0x48, 0x01, 0x1D, 0x6B, 0x41, 0x01, 0x31}},
        {"Bar1code longest first-form data fills the buffer",
         [] { return POS_Output_PrintBar1code(4, 2, 50, 0, kLongest1stForm.c_str()); },
         concat({{0x1D, 0x77, 0x02, 0x1D, 0x68, 0x32, 0x1D, 0x48, 0x00, 0x1D, 0x6B, 0x04}, textBytes(kLongest1stForm), {0x00}})},
        {"Bar1code longest second-form data",
         [] { return POS_Output_PrintBar1code(72, 2, 50, 0, kLongest2ndForm.c_str()); },
         concat({{0x1D, 0x77, 0x02, 0x1D, 0x68, 0x32, 0x1D, 0x48, 0x00, 0x1D, 0x6B, 0x48, 0xFF}, textBytes(kLongest2ndForm)})},
        {"Bar2code QR HELLO",
         [] { return POS_Output_PrintBar2code(2, 0, 77, 3, "HELLO"); },
         {0x1D, 0x5A, 0x02, 0x1B, 0x5A, 0x00, 0x4D, 0x03, 0x05, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F}},
        {"Bar2code PDF417 bounds", [] { return POS_Output_PrintBar2code(0, 30, 8, 6, "P"); },
         {0x1D, 0x5A, 0x00, 0x1B, 0x5A, 0x1E, 0x08, 0x06, 0x01, 0x00, 0x50}},
        {"Bar2code PDF417 lower bounds", [] { return POS_Output_PrintBar2code(0, 1, 0, 1, "P"); },
         {0x1D, 0x5A, 0x00, 0x1B, 0x5A, 0x01, 0x00, 0x01, 0x01, 0x00, 0x50}},
        {"Bar2code Data Matrix bounds", [] { return POS_Output_PrintBar2code(1, 144, 8, 2, "D"); },
         {0x1D, 0x5A, 0x01, 0x1B, 0x5A, 0x90, 0x08, 0x02, 0x01, 0x00, 0x44}},
        {"Bar2code Data Matrix other bounds", [] { return POS_Output_PrintBar2code(1, 0, 144, 2, "D"); },
         {0x1D, 0x5A, 0x01, 0x1B, 0x5A, 0x00, 0x90, 0x02, 0x01, 0x00, 0x44}},
        {"Bar2code QR version 40, level H", [] { return POS_Output_PrintBar2code(2, 40, 'H', 1, "Q"); },
         {0x1D, 0x5A, 0x02, 0x1B, 0x5A, 0x28, 0x48, 0x01, 0x01, 0x00, 0x51}},
        {"Bar2code longest data, 16-bit length low byte first",
         [] { return POS_Output_PrintBar2code(2, 0, 'L', 3, kLongest2D.c_str()); },
         concat({{0x1D, 0x5A, 0x02, 0x1B, 0x5A, 0x00, 0x4C, 0x03, 0xF6, 0x03}, textBytes(kLongest2D)})},
        {"PrintFlashBmp 1", [] { return POS_Output_PrintFlashBmp(1); }, {0x1C, 0x50, 0x01}},
    };
    // The rows run in one session, and the checks are EXPECTs, so a failing row does not keep the
    // later ones from running.
    for (const SentCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), 0);
        // Has to follow the call directly. sent() also writes an end marker and moves its own
        // position past it, so a row with wrong bytes does not shift what the next row sees.
        EXPECT_EQ(sent(), c.bytes);
    }
}

// The level is passed as the character code of its letter: 76, 77, 81 and 72. These are the values
// listed in the refusal text for r, where 78 is turned down.
TEST_F(OutputTest, QrLevels_AcceptTheFourLetterCodes) {
    for (int level : {'L', 'M', 'Q', 'H'}) {
        EXPECT_EQ(POS_Output_PrintBar2code(2, 1, level, 1, "x"), 0) << level;
    }
    // Each command is 10 header bytes and one data byte, 11 in all, and sent() is called once
    // after the loop, so it returns the 44 bytes of the four commands together.
    EXPECT_EQ(sent().size(), 4u * 11u);
}

// One refused call, with the code it must return. The codes are particular to each function: -2 is
// a bad size for PrintData, a bad symbology for Bar1code and a bad v of PDF417 for Bar2code.
struct RefusedCase {
    const char *what;
    std::function<int()> call;
    int code;
    std::string logText;  // the check's text; "" for the function that logs nothing
};

// Pairs values just outside a range with the limits accepted in the table of sent commands, such
// as v 0 and 31 here against 1 and 30 there for PDF417. A change to a limit therefore has to be
// made in both tables.
TEST_F(OutputTest, BadArguments_AreRefusedWithTheirCodeAndSendNothing) {
    static const unsigned char oneByte[] = {0x41};
    // Each of these is one character over its limit. The lambdas capture them by reference and
    // call c_str() only when run, so the strings must live until the loop below is done.
    const std::string tooLong1stForm(1012, '7');
    const std::string tooLong2ndForm(256, 'A');
    const std::string tooLong2D(1015, 'Q');
    // Rows with several bad arguments fix the order of the checks. Bar1code with n 4 and m 7
    // returns -1, so n is tested before m. Bar2code with empty data returns -1 although iType, v,
    // r and k are wrong too, so the data comes first. Reordering the checks in the SDK would
    // change these codes.
    const std::vector<RefusedCase> cases = {
        {"PrintString null", [] { return POS_Output_PrintString(nullptr); }, -1, "POS_Output_PrintString() (printText==NULL)||(strlen(printText)==0)!"},
        {"PrintString empty", [] { return POS_Output_PrintString(""); }, -1, "POS_Output_PrintString() (printText==NULL)||(strlen(printText)==0)!"},
        {"PrintData null", [] { return POS_Output_PrintData(nullptr, 3); }, -1, "POS_Output_PrintData() (printByte==NULL)!"},
        {"PrintData size 0", [] { return POS_Output_PrintData(oneByte, 0); }, -2, "POS_Output_PrintData() printByteSize<=0! printByteSize=0"},
        {"PrintData size -1", [] { return POS_Output_PrintData(oneByte, -1); }, -2, "POS_Output_PrintData() printByteSize<=0! printByteSize=-1"},
        {"PrintBuffAndFeedLines -1", [] { return POS_Output_PrintBuffAndFeedLines(-1); }, -1, "POS_Output_PrintBuffAndFeedLines() lines<0! lines=-1"},
        {"Bar1code n 4 whatever m", [] { return POS_Output_PrintBar1code(7, 2, 50, 4, "1"); }, -1, "POS_Output_PrintBar1code() n is invalid! n=4"},
        {"Bar1code n -1", [] { return POS_Output_PrintBar1code(4, 2, 50, -1, "1"); }, -1, "POS_Output_PrintBar1code() n is invalid! n=-1"},
        {"Bar1code null data", [] { return POS_Output_PrintBar1code(4, 2, 50, 0, nullptr); }, -4, "POS_Output_PrintBar1code() (hriTextStr==NULL)!"},
        {"Bar1code m 7", [] { return POS_Output_PrintBar1code(7, 2, 50, 2, "1"); }, -2, "POS_Output_PrintBar1code() m is invalid(0-6,65-73)! m=7"},
        {"Bar1code m 64", [] { return POS_Output_PrintBar1code(64, 2, 50, 2, "1"); }, -2, "POS_Output_PrintBar1code() m is invalid(0-6,65-73)! m=64"},
        {"Bar1code m 74", [] { return POS_Output_PrintBar1code(74, 2, 50, 2, "1"); }, -2, "POS_Output_PrintBar1code() m is invalid(0-6,65-73)! m=74"},
        {"Bar1code m -1", [] { return POS_Output_PrintBar1code(-1, 2, 50, 2, "1"); }, -2, "POS_Output_PrintBar1code() m is invalid(0-6,65-73)! m=-1"},
        {"Bar1code first form too long", [&] { return POS_Output_PrintBar1code(4, 2, 50, 0, tooLong1stForm.c_str()); }, -4,
         "POS_Output_PrintBar1code() hriTextStr is too long(max 1011)! m=4,len=1012"},
        {"Bar1code second form too long", [&] { return POS_Output_PrintBar1code(73, 2, 50, 0, tooLong2ndForm.c_str()); }, -4,
         "POS_Output_PrintBar1code() hriTextStr is too long(max 255)! m=73,len=256"},
        {"Bar2code null data", [] { return POS_Output_PrintBar2code(2, 0, 77, 3, nullptr); }, -1, "POS_Output_PrintBar2code() dataStr is NULL or strlen(dataStr)==0!"},
        {"Bar2code empty data whatever else", [] { return POS_Output_PrintBar2code(9, -1, -1, 0, ""); }, -1, "POS_Output_PrintBar2code() dataStr is NULL or strlen(dataStr)==0!"},
        {"Bar2code PDF417 v 0", [] { return POS_Output_PrintBar2code(0, 0, 2, 3, "x"); }, -2, "POS_Output_PrintBar2code() iType=0,v is invalid(1 ≤ v ≤ 30)! v=0"},
        {"Bar2code PDF417 v 31", [] { return POS_Output_PrintBar2code(0, 31, 2, 3, "x"); }, -2, "POS_Output_PrintBar2code() iType=0,v is invalid(1 ≤ v ≤ 30)! v=31"},
        {"Bar2code PDF417 r -1", [] { return POS_Output_PrintBar2code(0, 10, -1, 3, "x"); }, -3, "POS_Output_PrintBar2code() iType=0,r is invalid(0 ≤ r ≤ 8)! r=-1"},
        {"Bar2code PDF417 r 9", [] { return POS_Output_PrintBar2code(0, 10, 9, 3, "x"); }, -3, "POS_Output_PrintBar2code() iType=0,r is invalid(0 ≤ r ≤ 8)! r=9"},
        {"Bar2code Data Matrix v -1", [] { return POS_Output_PrintBar2code(1, -1, 8, 3, "x"); }, -4, "POS_Output_PrintBar2code() iType=1,v is invalid(0 ≤v ≤ 144)! v=-1"},
        {"Bar2code Data Matrix v 145", [] { return POS_Output_PrintBar2code(1, 145, 8, 3, "x"); }, -4, "POS_Output_PrintBar2code() iType=1,v is invalid(0 ≤v ≤ 144)! v=145"},
        {"Bar2code Data Matrix r 7", [] { return POS_Output_PrintBar2code(1, 10, 7, 3, "x"); }, -5, "POS_Output_PrintBar2code() iType=1,r is invalid(8 ≤ r ≤ 144)! r=7"},
        {"Bar2code Data Matrix r 145", [] { return POS_Output_PrintBar2code(1, 10, 145, 3, "x"); }, -5, "POS_Output_PrintBar2code() iType=1,r is invalid(8 ≤ r ≤ 144)! r=145"},
        {"Bar2code QR v -1", [] { return POS_Output_PrintBar2code(2, -1, 77, 3, "x"); }, -6, "POS_Output_PrintBar2code() iType=2,v is invalid(0 ≤ v ≤ 40)! v=-1"},
        {"Bar2code QR v 41", [] { return POS_Output_PrintBar2code(2, 41, 77, 3, "x"); }, -6, "POS_Output_PrintBar2code() iType=2,v is invalid(0 ≤ v ≤ 40)! v=41"},
        {"Bar2code QR r 78", [] { return POS_Output_PrintBar2code(2, 0, 78, 3, "x"); }, -7, "POS_Output_PrintBar2code() iType=2,r is invalid(76,77,81,72)! r=78"},
        {"Bar2code iType 3", [] { return POS_Output_PrintBar2code(3, 0, 77, 3, "x"); }, -8, "POS_Output_PrintBar2code() iType is invalid(0,1,2 is correct)! iType=3"},
        {"Bar2code iType -1", [] { return POS_Output_PrintBar2code(-1, 0, 77, 3, "x"); }, -8, "POS_Output_PrintBar2code() iType is invalid(0,1,2 is correct)! iType=-1"},
        {"Bar2code k 0", [] { return POS_Output_PrintBar2code(0, 10, 2, 0, "x"); }, -9, "POS_Output_PrintBar2code() k is invalid(1 ≤ v ≤ 6)! k=0"},
        {"Bar2code k 7", [] { return POS_Output_PrintBar2code(2, 0, 77, 7, "x"); }, -9, "POS_Output_PrintBar2code() k is invalid(1 ≤ v ≤ 6)! k=7"},
        {"Bar2code too long", [&] { return POS_Output_PrintBar2code(2, 0, 77, 3, tooLong2D.c_str()); }, -10,
         "POS_Output_PrintBar2code() dataStr is too long(max 1014)! dataBytesLength=1015"},
        {"PrintFlashBmp -1", [] { return POS_Output_PrintFlashBmp(-1); }, -1, ""},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each row; otherwise the lines of earlier rows would still be
        // there when the row that expects no log text is checked.
        clearLog();
        EXPECT_EQ(c.call(), c.code);
        // An empty result means that nothing reached the printer before the end marker, so the
        // arguments were refused before any part of the command was written.
        EXPECT_EQ(sent(), Bytes{});
        std::vector<std::string> texts = printerTexts();
        if (c.logText.empty()) {
            EXPECT_EQ(texts, std::vector<std::string>{});
        } else {
            // An ASSERT, because back() on an empty vector is undefined. Unlike the EXPECTs above,
            // a failure here ends the whole test, leaving the rows after it unchecked.
            ASSERT_FALSE(texts.empty());
            // Only the last tagged line is compared, since a function may log its begin line or
            // its arguments before the check that refuses them.
            EXPECT_EQ(texts.back(), printerText(c.logText));
        }
    }
}

// Compares the complete list of tagged lines, so an added, missing or reordered line fails. The
// ready line shows just the first two bytes of the command but its full length: 12 header bytes,
// 13 digits and the closing NUL make 26.
TEST_F(OutputTest, Bar1code_LogsItsArgumentsAndTheReadyLineOfTheWholeCommand) {
    ASSERT_EQ(POS_Output_PrintBar1code(2, 3, 100, 2, "5601234567891"), 0);
    EXPECT_EQ(printerTexts(),
              (std::vector<std::string>{
                  printerText("POS_Output_PrintBar1code() begin..."),
                  printerText("POS_Output_PrintBar1code() m=2,w=3,h=100,n=2,hriTextStr=5601234567891"),
                  printerText("POS_Output_PrintBar1code() ready Kvex_serial_write(),gCmdBuf[]=0x1d,0x77,gCmdBufLen=26"),
                  printerText("POS_Output_PrintBar1code() Kvex_serial_write() Success!"),
              }));
}

// The length of 15 is the 10 header bytes plus the 5 of HELLO. The arguments line shows iType, v,
// r and the data, but not k, which was passed as 3.
TEST_F(OutputTest, Bar2code_LogsItsArgumentsDataLengthAndReadyLine) {
    ASSERT_EQ(POS_Output_PrintBar2code(2, 0, 77, 3, "HELLO"), 0);
    EXPECT_EQ(printerTexts(),
              (std::vector<std::string>{
                  printerText("POS_Output_PrintBar2code() begin..."),
                  printerText("POS_Output_PrintBar2code() iType=2,v=0,r=77,dataStr=HELLO"),
                  printerText("POS_Output_PrintBar2code() dataBytesLength=5,dataBytes=HELLO"),
                  printerText("POS_Output_PrintBar2code() ready Kvex_serial_write(),gCmdBuf[]=0x1d,0x5a,gCmdBufLen=15"),
                  printerText("POS_Output_PrintBar2code() Kvex_serial_write() Success!"),
              }));
}

// The reset comes first to put a known command, 0x1B 0x40, into gCmdBuf. If either print call
// built its output there, those two bytes or the length would change.
TEST_F(OutputTest, StringAndData_SendTheCallersBufferAndLeaveTheCommandBufferAlone) {
    ASSERT_EQ(POS_Control_ReSet(), 0);
    static const unsigned char bytes[] = {0x10, 0x20};
    ASSERT_EQ(POS_Output_PrintString("hello"), 0);
    ASSERT_EQ(POS_Output_PrintData(bytes, 2), 0);
    // Read before any call of sent(), so that only the two print calls lie between the reset and
    // these checks.
    EXPECT_EQ(gCmdBuf[0], 0x1B);
    EXPECT_EQ(gCmdBuf[1], 0x40);
    EXPECT_EQ(gCmdBufLen, 2);
    // The two functions log differently: PrintString shows its whole text, while PrintData shows
    // only its first byte, in hexadecimal without a prefix, so 0x10 appears as 10.
    EXPECT_EQ(printerTexts(), (std::vector<std::string>{
                                  printerText("POS_Control_ReSet() begin..."),
                                  printerText("POS_Control_ReSet() ready Kvex_serial_write(),gCmdBuf[]=0x1b,0x40,gCmdBufLen=2"),
                                  printerText("POS_Control_ReSet() Kvex_serial_write() Success!"),
                                  printerText("POS_Output_PrintString() begin..."),
                                  printerText("POS_Output_PrintString() ready Kvex_serial_write(),printText=hello"),
                                  printerText("POS_Output_PrintString() Kvex_serial_write() Success!"),
                                  printerText("POS_Output_PrintData() begin..."),
                                  printerText("POS_Output_PrintData() ready Kvex_serial_write(),printByte[0]=10"),
                                  printerText("POS_Output_PrintData() Kvex_serial_write() Success!"),
                              }));
}

// Closes the port before the calls, so valid arguments get past the checks and the write itself
// fails. sent() cannot be used here, as it needs an open port for its marker.
TEST_F(OutputTest, WriteFailures_AreLoggedWithTheirValues) {
    ClosePort();
    clearLog();
    static const unsigned char bytes[] = {0x1B, 0x40};
    // The three functions return -3 for a failed write, whereas the -1 of the write call appears
    // only in the log.
    EXPECT_EQ(POS_Output_PrintString("AB"), -3);
    EXPECT_EQ(POS_Output_PrintData(bytes, 2), -3);
    EXPECT_EQ(POS_Output_PrintBar1code(73, 2, 80, 0, "ABC"), -3);
    EXPECT_TRUE(logHas(printerText("POS_Output_PrintString() Kvex_serial_write() fail! ret=-1,len=2")));
    EXPECT_TRUE(logHas(printerText("POS_Output_PrintData() Kvex_serial_write() fail! ret=-1,printByteSize=2")));
    // The command is fully built before the write is tried, so its length is known even on
    // failure: 13 header bytes, including the length byte, and the 3 of ABC make 16.
    EXPECT_TRUE(logHas(printerText(
        "POS_Output_PrintBar1code() Kvex_serial_write() fail! ret=-1,gCmdBuf[]=0x1d,0x77,gCmdBufLen=16")));
}

}  // namespace
}  // namespace ostrel::test
