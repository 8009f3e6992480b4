#include "sample_receipt.h"

#include <string>

#include "ostrel.h"

namespace ostrel::test {
namespace {

Bytes text(const std::string &line) { return Bytes(line.begin(), line.end()); }

// GS v 0: 48 bytes (384 dots) by 31 rows of a diagonal pattern.
Bytes rasterLogo() {
    constexpr int widthBytes = 48;
    constexpr int rows = 31;
    Bytes logo = {0x1d, 0x76, 0x30, 0x00, widthBytes, 0x00, rows, 0x00};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < widthBytes; ++column) {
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

int sendThroughDispatch(const Bytes &transfer) {
    Bytes copy = transfer;
    emptyAttribute(&al);
    al.cmdBuf = copy.data();
    al.cmdBufLen = static_cast<int>(copy.size());
    int ret = writeData(&al);
    emptyAttribute(&al);
    return ret;
}

}  // namespace ostrel::test
