// The SDK's transfer record after each command family: al must point at nothing, so that
// a caller who sends al again reaches neither a finished call's frame nor a freed block.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bmp_writer.h"
#include "fake_printer.h"
#include "ostrel.h"
#include "test_log.h"

namespace ostrel::test {
namespace {

// One SDK call together with the name that SCOPED_TRACE prints when an expectation in the loop
// fails.
struct Call {
    const char *name;
    std::function<int()> run;
};

TEST(TransferRecord, PointsAtNothingAfterEveryCommandFamily) {
    const std::string picture = oneBitBmp(40, 8, scattered).writeTo("/tmp/record.bmp");
    const std::string file = "/tmp/record.bin";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a call reads it. The text starts with the bytes 1B 40, as the hex escape ends at
    // '@'.
    std::ofstream(file, std::ios::binary) << "\x1b@record";
    const unsigned char data[] = {0x1B, 0x40};
    const unsigned char columns[] = {0xFF, 0x00, 0xFF};

    FakePrinter printer;
    // Status calls return an error when the printer stays silent, so their answers are registered
    // before the port opens. Without them the expected 0 would not come back.
    printer.reply({0x10, 0x04, 0x01}, {0x12});
    printer.reply({0x10, 0x04, 0x03}, {0x12});
    printer.reply({0x1B, '!', '?'}, {0x00});
    ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0);

    const std::vector<Call> calls = {
        {"control", [] { return POS_Control_CutPaper(1, 3); }},
        {"text", [] { return POS_Output_PrintString("record"); }},
        {"data", [&] { return POS_Output_PrintData(data, 2); }},
        {"barcode", [] { return POS_Output_PrintBar1code(73, 2, 60, 2, "{B123"); }},
        {"local file", [&] { return POS_Output_SendLocalFile(file.c_str()); }},
        {"status", [] { return POS_Status_RTQueryTypeStatus(1); }},
        {"error state", [] { return QueryErrState(); }},
        {"bit image", [&] { return POS_Output_PrintBitGraph(0, 3, columns, 3); }},
        {"bitmap", [&] { return POS_Output_PrintBmpDirect(picture.c_str()); }},
        {"CPCL bitmap", [&] { return CPCL_PrintBMP(0, 0, 0, picture.c_str()); }},
        {"CPCL", [] { return CPCL_DrawText(0, 4, 0, 10, 10, "record"); }},
        {"TSPL", [] { return TSPL_CLS(); }},
        {"TSPL status", [] { return TSPL_GetPrinterStatus(); }},
    };
    unsigned char stale[4] = {};
    for (const Call &call : calls) {
        SCOPED_TRACE(call.name);
        // The record is filled with a non-null pointer and length before each call. Otherwise a
        // null left by the previous call would pass for this call's own clean-up.
        al.cmdBuf = stale;
        al.cmdBufLen = 4;
        // A result of 0 shows that the command ran through, so the cleared record is not merely
        // that of a refused call.
        EXPECT_EQ(call.run(), 0);
        EXPECT_EQ(al.cmdBuf, nullptr);
        EXPECT_EQ(al.cmdBufLen, 0);
        // Only the buffer and its length are cleared; the port type stays, as the port is still
        // open.
        EXPECT_EQ(al.portType, PORT_NET);
    }
    ClosePort();
}

}  // namespace
}  // namespace ostrel::test
