/*
 * Builds test receipts in two forms: ready-made byte transfers, and a run of receipt commands on
 * the open port. Both carry the same raster logo. The network variant opens a port to a fake
 * printer, runs the commands, closes the port and returns what arrived, or nothing if a step
 * failed.
 */
#include "sample_receipt.h"

#include <string>

#include "fake_printer.h"
#include "ostrel.h"

namespace ostrel::test {
namespace {

Bytes text(const std::string &line) { return Bytes(line.begin(), line.end()); }

// GS v 0: 48 bytes (384 dots) by 31 rows of a diagonal pattern.
Bytes rasterLogo() {
    constexpr int widthBytes = 48;
    constexpr int rows = 31;
    // These 8 header bytes and 48 * 31 = 1488 data bytes make 1496.
    Bytes logo = {0x1d, 0x76, 0x30, 0x00, widthBytes, 0x00, rows, 0x00};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < widthBytes; ++column) {
            // One dot per byte, moving right by one with the column and the row: row 0 gives 0x80,
            // 0x40 and so on to 0x01, then 0x80 again at column 8; row 1 starts at 0x40.
            logo.push_back(static_cast<std::uint8_t>(0x80u >> ((row + column) % 8)));
        }
    }
    return logo;
}

}  // namespace

std::vector<Bytes> sampleReceipt() {
    return {
        {0x1b, 0x40},
        {0x1b, 0x61, 0x01},
        text("MTX-R410 DEMO\n"),
        rasterLogo(),
        {0x1b, 0x61, 0x00},
        text("Coffee              2.50\n"),
        text("Croissant           1.80\n"),
        text("TOTAL               4.30\n"),
        {0x1b, 0x64, 0x03, 0x1d, 0x56, 0x01},
    };
}

Bytes joined(const std::vector<Bytes> &transfers) {
    Bytes all;
    for (const Bytes &transfer : transfers) all.insert(all.end(), transfer.begin(), transfer.end());
    return all;
}

int printReceiptWithCommands() {
    const Bytes logo = rasterLogo();
    // A braced list is evaluated left to right: the calls go out in this order.
    const int results[] = {
        POS_Control_ReSet(),
        POS_Control_AlignType(1),
        POS_Control_SetPrintFontE(1, 1, 1, 1, 0),
        POS_Output_PrintString("MTX-R410 CAFE\n"),
        POS_Output_PrintData(logo.data(), static_cast<int>(logo.size())),
        POS_Control_AlignType(0),
        POS_Control_SetPrintFontE(1, 0, 0, 0, 0),
        POS_Output_PrintString("Coffee                   2.50\n"),
        POS_Output_PrintString("TOTAL                    2.50\n"),
        POS_Output_PrintBar1code(69, 2, 80, 2, "R410-000123"),
        POS_Output_PrintBar2code(2, 0, 'M', 4, "https://example.com/r/000123"),
        POS_Control_FeedLines(48),
        POS_Control_CutPaper(1, 3),
    };
    // The calls have all run by now, so one failure does not keep the later commands from being
    // sent.
    int failed = 0;
    for (int result : results) failed += result != 0 ? 1 : 0;
    return failed;
}

Bytes receiptWithCommandsOverTheNetwork() {
    FakePrinter printer;
    if (OpenPort(PORT_NET, printer.address().c_str()) != 0) return {};
    const int failed = printReceiptWithCommands();
    ClosePort();
    // The port is closed before this wait, as the printer sees the disconnect only then; after it
    // the received bytes are complete.
    if (failed != 0 || !printer.waitForDisconnect()) return {};
    return printer.received();
}

int sendThroughDispatch(const Bytes &transfer) {
    Bytes copy = transfer;
    emptyAttribute(&al);
    // Points into the local copy, so the pointer is good only until this function returns.
    al.cmdBuf = copy.data();
    al.cmdBufLen = static_cast<int>(copy.size());
    int ret = writeData(&al);
    emptyAttribute(&al);
    return ret;
}

}  // namespace ostrel::test
