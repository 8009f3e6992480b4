// A short receipt as an application sends it through the dispatch, one command or text
// per transfer, for end-to-end tests on every transport.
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

}  // namespace ostrel::test
