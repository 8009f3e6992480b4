// A short receipt as an application sends it, for end-to-end tests on every transport.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrel::test {

using Bytes = std::vector<std::uint8_t>;

// Reset, centred title, item lines, a 1496-byte raster logo (more than one write
// block), feed and partial cut.
std::vector<Bytes> sampleReceipt();
// The transfers back to back: what the printer must receive.
Bytes joined(const std::vector<Bytes> &transfers);
// Sends one transfer with writeData(&al); returns writeData's result.
int sendThroughDispatch(const Bytes &transfer);

// A receipt through the receipt command functions (text, fonts, the raster logo as raw
// data, two barcodes, feed and cut) on the open port; returns how many calls failed.
int printReceiptWithCommands();
// What printReceiptWithCommands() sends, as a printer on the network transport receives
// it (empty when that failed); the port is closed again afterwards.
Bytes receiptWithCommandsOverTheNetwork();

}  // namespace ostrel::test
