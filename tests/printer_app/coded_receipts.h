// Receipts that carry a code of their own as a QR code, as PNG, JPEG and PWG raster
// documents, and the codes zbarimg reads back from the pages the virtual printer saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mtxapp::test {

enum class ReceiptKind { Png, Jpeg, PwgRaster };

// A receipt 576 dots wide with `code` as a QR code; its document format in `format`.
std::vector<std::uint8_t> codedReceipt(const std::string &code, ReceiptKind kind, std::string &format);

// Every code zbarimg reads from the pages (one per line of its output, "QR-Code:" dropped).
std::vector<std::string> codesOnPages(const std::vector<std::string> &pages);

}  // namespace mtxapp::test
