/*
 * Calls the receipt commands one after another on a closed port and checks the failure code each
 * returns. The test first writes a small text file for the command that sends one, then builds a
 * table of name, call and expected code. The calls are lambdas, so building the table runs none of
 * them; expectWriteFailuresOnClosedPort gets the finished table.
 */
#include <cstdio>
#include <functional>
#include <vector>

#include "printer_session.h"
#include "scratch_path.h"

namespace ostrel::test {
namespace {

// After ClosePort the port kind stays network, so every command reaches the closed
// transport and must report its own write-failure code.
TEST(ClosedPort, EveryReceiptCommandReturnsItsWriteFailureCode) {
    // Static, so that the lambda without captures in the table can use the array.
    static const unsigned char bytes[] = {0x1B, 0x40};
    std::FILE *file = std::fopen(ostrel::test::scratchPath("receipt.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("TOTAL 4.30\n", file);
    // Closing flushes the text to disk, so the file is complete before POS_Output_SendLocalFile is
    // called on it.
    std::fclose(file);

    // The codes differ by command, so they are listed one by one. Most return -1, the two font
    // commands, the 2D bar code and the real-time status query -2, text, raw data and the 1D bar
    // code -3, and the file command -4.
    const std::vector<WriteFailureCase> cases = {
        {"POS_Control_CutPaper", [] { return POS_Control_CutPaper(1, 3); }, -1},
        {"POS_Control_FeedLines", [] { return POS_Control_FeedLines(10); }, -1},
        {"POS_Control_ReSet", [] { return POS_Control_ReSet(); }, -1},
        {"POS_Control_SetPrintPosition", [] { return POS_Control_SetPrintPosition(10); }, -1},
        {"POS_Control_AlignType", [] { return POS_Control_AlignType(1); }, -1},
        {"POS_Control_SetPrintFontE", [] { return POS_Control_SetPrintFontE(1, 0, 0, 0, 0); }, -2},
        {"POS_Control_SetPrintFontC", [] { return POS_Control_SetPrintFontC(0, 0, 0); }, -2},
        {"POS_Control_CashDraw", [] { return POS_Control_CashDraw(0, 5, 5); }, -1},
        {"POS_Control_OppositeColor", [] { return POS_Control_OppositeColor(0); }, -1},
        {"POS_Control_SetRotaryPrint", [] { return POS_Control_SetRotaryPrint(0); }, -1},
        {"POS_Control_SetInvertedPrint", [] { return POS_Control_SetInvertedPrint(0); }, -1},
        {"POS_Control_PrintTestpage", [] { return POS_Control_PrintTestpage(); }, -1},
        {"POS_Control_SetLineSpace", [] { return POS_Control_SetLineSpace(30); }, -1},
        {"POS_Control_BlackMark", [] { return POS_Control_BlackMark(); }, -1},
        {"POS_Output_PrintString", [] { return POS_Output_PrintString("AB"); }, -3},
        {"POS_Output_PrintData", [] { return POS_Output_PrintData(bytes, 2); }, -3},
        {"POS_Output_PrintBuffAndFeedLines", [] { return POS_Output_PrintBuffAndFeedLines(1); }, -1},
        {"POS_Output_PrintBar1code", [] { return POS_Output_PrintBar1code(4, 2, 50, 2, "123"); }, -3},
        {"POS_Output_PrintBar2code", [] { return POS_Output_PrintBar2code(2, 0, 'M', 3, "123"); }, -2},
        {"POS_Output_PrintFlashBmp", [] { return POS_Output_PrintFlashBmp(1); }, -1},
        {"POS_Output_SendLocalFile", [] { return POS_Output_SendLocalFile(ostrel::test::scratchPath("receipt.txt").c_str()); }, -4},
        {"POS_Status_RTQueryTypeStatus", [] { return POS_Status_RTQueryTypeStatus(1); }, -2},
        {"POS_Status_QueryTaskStatus", [] { return POS_Status_QueryTaskStatus(); }, -1},
        {"POS_Input_PrinterId", [] { return POS_Input_PrinterId(); }, -1},
    };

    expectWriteFailuresOnClosedPort(cases);
}

}  // namespace
}  // namespace ostrel::test
