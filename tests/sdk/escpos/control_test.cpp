/*
 * Pins down the receipt control commands: the exact bytes they send, the arguments they refuse,
 * and the log lines they write. The tests share the PrinterSession fixture, whose sent() supplies
 * the printer's received bytes and whose printerTexts() supplies the SDK's log lines. Two tables
 * drive most of the work, one for accepted calls and one for refused ones. The remaining tests
 * cover the log of a successful command, the commands that stay silent, and a write on a closed
 * port.
 */
#include <functional>
#include <string>
#include <vector>

#include "printer_session.h"

namespace ostrel::test {
namespace {

using ControlTest = PrinterSession;

// An accepted call and the complete byte sequence it must produce, so that a missing or extra byte
// fails the row.
struct SentCase {
    const char *what;
    std::function<int()> call;
    Bytes bytes;
};

TEST_F(ControlTest, Commands_SendTheirExactBytes) {
    // Numbers are sent as raw bytes and wider values are cut or split. Position 300 is 0x012C and
    // goes out low byte first as 2C 01, while a feed of 300 has one byte and becomes 2C, or 44
    // dots. In the same way a cut feed of 259 (0x103) becomes 3 and a line space of 256 becomes 0.
    // The font commands add up flags: 0xB8 is 0x80 underline, 0x20 double width, 0x10 double
    // height and 0x08 bold. The font argument works in reverse, since 0 sets bit 0x01 and 1 leaves
    // it clear.
    const std::vector<SentCase> cases = {
        {"CutPaper partial, feed 0 becomes 3", [] { return POS_Control_CutPaper(1, 0); }, {0x1B, 0x64, 0x03, 0x1D, 0x56, 0x01}},
        {"CutPaper full, feed 7", [] { return POS_Control_CutPaper(0, 7); }, {0x1B, 0x64, 0x07, 0x1D, 0x56, 0x00}},
        {"CutPaper feed takes the low byte", [] { return POS_Control_CutPaper(0, 259); }, {0x1B, 0x64, 0x03, 0x1D, 0x56, 0x00}},
        {"FeedLines 0", [] { return POS_Control_FeedLines(0); }, {0x1B, 0x4A, 0x00}},
        {"FeedLines 300", [] { return POS_Control_FeedLines(300); }, {0x1B, 0x4A, 0x2C}},
        {"ReSet", [] { return POS_Control_ReSet(); }, {0x1B, 0x40}},
        {"SetPrintPosition 300", [] { return POS_Control_SetPrintPosition(300); }, {0x1D, 0x4C, 0x2C, 0x01}},
        {"SetPrintPosition 0", [] { return POS_Control_SetPrintPosition(0); }, {0x1D, 0x4C, 0x00, 0x00}},
        {"SetPrintPosition 65535", [] { return POS_Control_SetPrintPosition(65535); }, {0x1D, 0x4C, 0xFF, 0xFF}},
        {"AlignType left", [] { return POS_Control_AlignType(0); }, {0x1B, 0x61, 0x00}},
        {"AlignType right", [] { return POS_Control_AlignType(2); }, {0x1B, 0x61, 0x02}},
        {"SetPrintFontE all set", [] { return POS_Control_SetPrintFontE(1, 1, 1, 1, 1); }, {0x1B, 0x21, 0xB8}},
        {"SetPrintFontE font B only", [] { return POS_Control_SetPrintFontE(0, 0, 0, 0, 0); }, {0x1B, 0x21, 0x01}},
        {"SetPrintFontE bold", [] { return POS_Control_SetPrintFontE(1, 1, 0, 0, 0); }, {0x1B, 0x21, 0x08}},
        {"SetPrintFontE double width", [] { return POS_Control_SetPrintFontE(1, 0, 1, 0, 0); }, {0x1B, 0x21, 0x20}},
        {"SetPrintFontE double height", [] { return POS_Control_SetPrintFontE(1, 0, 0, 1, 0); }, {0x1B, 0x21, 0x10}},
        {"SetPrintFontE underline", [] { return POS_Control_SetPrintFontE(1, 0, 0, 0, 1); }, {0x1B, 0x21, 0x80}},
        {"SetPrintFontC all set", [] { return POS_Control_SetPrintFontC(1, 1, 1); }, {0x1C, 0x21, 0x8C}},
        {"SetPrintFontC none", [] { return POS_Control_SetPrintFontC(0, 0, 0); }, {0x1C, 0x21, 0x00}},
        {"SetPrintFontC double width", [] { return POS_Control_SetPrintFontC(1, 0, 0); }, {0x1C, 0x21, 0x04}},
        {"SetPrintFontC double height", [] { return POS_Control_SetPrintFontC(0, 1, 0); }, {0x1C, 0x21, 0x08}},
        {"CashDraw pin 5", [] { return POS_Control_CashDraw(1, 5, 5); }, {0x1B, 0x70, 0x01, 0x05, 0x05}},
        {"CashDraw times take the low byte", [] { return POS_Control_CashDraw(0, 256, 511); }, {0x1B, 0x70, 0x00, 0x00, 0xFF}},
        {"OppositeColor on", [] { return POS_Control_OppositeColor(1); }, {0x1D, 0x42, 0x01}},
        {"SetRotaryPrint", [] { return POS_Control_SetRotaryPrint(1); }, {0x1B, 0x56, 0x01}},
        {"SetInvertedPrint", [] { return POS_Control_SetInvertedPrint(257); }, {0x1B, 0x7B, 0x01}},
        {"PrintTestpage", [] { return POS_Control_PrintTestpage(); }, {0x1D, 0x28, 0x41, 0x02, 0x00, 0x00, 0x02}},
        {"SetLineSpace 32", [] { return POS_Control_SetLineSpace(32); }, {0x1B, 0x33, 0x20}},
        {"SetLineSpace 256", [] { return POS_Control_SetLineSpace(256); }, {0x1B, 0x33, 0x00}},
        {"BlackMark", [] { return POS_Control_BlackMark(); }, {0x0C}},
    };
    for (const SentCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), 0);
        // All rows share one connection, so this comparison relies on sent() giving only the bytes
        // of the latest call.
        EXPECT_EQ(sent(), c.bytes);
    }
}

// A call with one or more bad arguments, the code it must return, and the log text that names the
// rejected argument with its value.
struct RefusedCase {
    const char *what;
    std::function<int()> call;
    int code;
    std::string logText;  // "" for the functions that write no log lines of their own
};

TEST_F(ControlTest, BadArguments_AreRefusedWithTheirCodeAndSendNothing) {
    // The rows also fix the order of the checks: CutPaper(-1, -1) reports m with -1, not n with
    // -2. CutPaper and CashDraw have separate codes for their arguments, whereas the font commands
    // return -1 for whichever flag is wrong and only the log tells which.
    const std::vector<RefusedCase> cases = {
        {"CutPaper m 2", [] { return POS_Control_CutPaper(2, 0); }, -1, "POS_Control_CutPaper() m is invalid(0,1)! m=2"},
        {"CutPaper m before n", [] { return POS_Control_CutPaper(-1, -1); }, -1, "POS_Control_CutPaper() m is invalid(0,1)! m=-1"},
        {"CutPaper n -1", [] { return POS_Control_CutPaper(0, -1); }, -2, "POS_Control_CutPaper() n<0! n=-1"},
        {"FeedLines -1", [] { return POS_Control_FeedLines(-1); }, -1, "POS_Control_FeedLines() lineDots<0! lineDots=-1"},
        {"SetPrintPosition -1", [] { return POS_Control_SetPrintPosition(-1); }, -1, "POS_Control_SetPrintPosition() pos<0! pos=-1"},
        {"AlignType 3", [] { return POS_Control_AlignType(3); }, -1, "POS_Control_AlignType() align is invalid(0,1,2)! align=3"},
        {"AlignType -1", [] { return POS_Control_AlignType(-1); }, -1, "POS_Control_AlignType() align is invalid(0,1,2)! align=-1"},
        {"FontE isFont", [] { return POS_Control_SetPrintFontE(2, 0, 0, 0, 0); }, -1, "POS_Control_SetPrintFontE() isFont is invalid(0,1)! isFont=2"},
        {"FontE isBold", [] { return POS_Control_SetPrintFontE(1, 2, 0, 0, 0); }, -1, "POS_Control_SetPrintFontE() isBold is invalid(0,1)! isBold=2"},
        {"FontE isDoubleWidth", [] { return POS_Control_SetPrintFontE(1, 1, -1, 0, 0); }, -1, "POS_Control_SetPrintFontE() isDoubleWidth is invalid(0,1)! isDoubleWidth=-1"},
        {"FontE isDoubleHeight", [] { return POS_Control_SetPrintFontE(1, 1, 1, 5, 0); }, -1, "POS_Control_SetPrintFontE() isDoubleHeight is invalid(0,1)! isDoubleHeight=5"},
        {"FontE isUnderLine", [] { return POS_Control_SetPrintFontE(1, 1, 1, 1, 2); }, -1, "POS_Control_SetPrintFontE() isUnderLine is invalid(0,1)! isUnderLine=2"},
        {"FontC isDoubleWidth", [] { return POS_Control_SetPrintFontC(2, 0, 0); }, -1, "POS_Control_SetPrintFontC() isDoubleWidth is invalid(0,1)! isDoubleWidth=2"},
        {"FontC isDoubleHeight", [] { return POS_Control_SetPrintFontC(0, 2, 0); }, -1, "POS_Control_SetPrintFontC() isDoubleHeight is invalid(0,1)! isDoubleHeight=2"},
        {"FontC isUnderLine", [] { return POS_Control_SetPrintFontC(0, 0, 2); }, -1, "POS_Control_SetPrintFontC() isUnderLine is invalid(0,1)! isUnderLine=2"},
        {"CashDraw m", [] { return POS_Control_CashDraw(2, 5, 5); }, -1, "POS_Control_CashDraw() m is invalid(0,1)! m=2"},
        {"CashDraw t1", [] { return POS_Control_CashDraw(0, -1, 5); }, -2, "POS_Control_CashDraw() t1<0! t1=-1"},
        {"CashDraw t2", [] { return POS_Control_CashDraw(0, 5, -1); }, -3, "POS_Control_CashDraw() t2<0! t2=-1"},
        {"OppositeColor 2", [] { return POS_Control_OppositeColor(2); }, -1, "POS_Control_OppositeColor() n is invalid(0,1)! n=2"},
        {"SetRotaryPrint -1", [] { return POS_Control_SetRotaryPrint(-1); }, -1, ""},
        {"SetInvertedPrint -1", [] { return POS_Control_SetInvertedPrint(-1); }, -1, ""},
        {"SetLineSpace -1", [] { return POS_Control_SetLineSpace(-1); }, -1, ""},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The log grows across calls, and the comparisons below expect exactly the lines of this
        // row.
        clearLog();
        EXPECT_EQ(c.call(), c.code);
        // Arguments must be checked before anything is written, or the printer would be left with
        // part of a command.
        EXPECT_EQ(sent(), Bytes{});
        if (c.logText.empty()) {
            EXPECT_EQ(printerTexts(), std::vector<std::string>{});
        } else {
            // The function name is the part of the expected text before "()". For
            // "POS_Control_CutPaper() n<0! n=-1" this gives POS_Control_CutPaper, from which the
            // begin line is built.
            std::string name = c.logText.substr(0, c.logText.find("()"));
            // Comparing the whole list also proves that no "ready" line follows, so the call
            // stopped before its write step.
            EXPECT_EQ(printerTexts(), (std::vector<std::string>{printerText(name + "() begin..."), printerText(c.logText)}));
        }
    }
}

// The command here is 1B 64 03 1D 56 01, as a feed of 0 becomes 3. Its first two bytes and its
// length of 6 appear in the ready line. The text names Kvex_serial_write() although the session
// prints over the network, so that wording does not tell which port is in use.
TEST_F(ControlTest, LoggedCommand_LogsBeginReadyWithFirstTwoBytesAndLengthThenSuccess) {
    ASSERT_EQ(POS_Control_CutPaper(1, 0), 0);
    EXPECT_EQ(printerTexts(), (std::vector<std::string>{
                              printerText("POS_Control_CutPaper() begin..."),
                              printerText("POS_Control_CutPaper() ready Kvex_serial_write(),gCmdBuf[]=0x1b,0x64,gCmdBufLen=6"),
                              printerText("POS_Control_CutPaper() Kvex_serial_write() Success!"),
                          }));
    // The global length still holds the last command's size after the call returns.
    EXPECT_EQ(gCmdBufLen, 6);
}

// These commands succeed without a begin, ready or success line, so the log cannot show that they
// ran; the return code is the only sign here.
TEST_F(ControlTest, SilentCommands_WriteNoLogLinesOfTheirOwn) {
    const std::vector<std::function<int()>> silent = {
        [] { return POS_Control_SetRotaryPrint(1); }, [] { return POS_Control_SetInvertedPrint(1); },
        [] { return POS_Control_PrintTestpage(); },   [] { return POS_Control_SetLineSpace(30); },
        [] { return POS_Control_BlackMark(); },
    };
    for (const auto &call : silent) {
        // Clearing before each call ties a stray line to the command that wrote it.
        clearLog();
        EXPECT_EQ(call(), 0);
        EXPECT_EQ(printerTexts(), std::vector<std::string>{});
    }
}

TEST_F(ControlTest, WriteFailure_IsLoggedWithTheDispatchResult) {
    // Closing first makes the write fail. The log is then cleared so that lines from the session's
    // start and from the close cannot take part in the checks below.
    ClosePort();
    clearLog();
    // Two codes are involved: the write returns -1, which the log shows as ret=-1, and the command
    // turns it into its own -2 for the caller.
    EXPECT_EQ(POS_Control_SetPrintFontE(1, 0, 0, 0, 0), -2);
    EXPECT_TRUE(logHas(printerText(
        "POS_Control_SetPrintFontE() Kvex_serial_write() fail! ret=-1,gCmdBuf[]=0x1b,0x21,gCmdBufLen=3")));
    // The transport logs the failure as well, in a line of its own without the printerText
    // wrapping. Its text includes the line break, so the match needs it too.
    EXPECT_TRUE(logHas("Kvex_net_write err:-1\n"));
}

}  // namespace
}  // namespace ostrel::test
