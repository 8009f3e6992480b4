/*
 * Draws a text as a QR code on a white grey-scale picture and encodes it as PNG, JPEG or PWG
 * raster, so a test can send receipts it can tell apart. After printing, zbarimg reads the saved
 * pages and its output is split into the texts to compare.
 */
#include "coded_receipts.h"

#include <memory>
#include <sstream>

#include <zint.h>

#include "app_server.h"
#include "hostile_documents.h"
#include "picture_files.h"

namespace mtxapp::test {

namespace {

constexpr int kWidth = 576;
constexpr int kModule = 12;  // dots
// Four modules of white, the margin a QR code needs on each side. The width is fixed, so a symbol
// of up to 40 modules keeps it on the right too: 48 + 40 * 12 + 48 = 576.
constexpr int kQuietZone = 4 * kModule;

// Grey rows, white paper with the QR code in black.
ostrel::test::Pixels qrPicture(const std::string &code) {
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    symbol->symbology = BARCODE_QRCODE;
    ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(code.data()), static_cast<int>(code.size()));
    const int height = symbol->rows * kModule + 2 * kQuietZone;
    ostrel::test::Pixels pixels(kWidth, height, 1, 255);
    for (int row = 0; row < symbol->rows; ++row) {
        for (int column = 0; column < symbol->width; ++column) {
            // Modules are packed eight to a byte, lowest bit first: column 10 is bit 2 of byte 1.
            if (((symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1) == 0) continue;
            for (int y = 0; y < kModule; ++y) {
                for (int x = 0; x < kModule; ++x) {
                    *pixels.at(kQuietZone + column * kModule + x, kQuietZone + row * kModule + y) = 0;
                }
            }
        }
    }
    return pixels;
}

}  // namespace

std::vector<std::uint8_t> codedReceipt(const std::string &code, ReceiptKind kind, std::string &format) {
    const ostrel::test::Pixels pixels = qrPicture(code);
    switch (kind) {
        case ReceiptKind::Png: format = "image/png"; return ostrel::test::pngBytes(pixels);
        case ReceiptKind::Jpeg: format = "image/jpeg"; return ostrel::test::jpegBytes(pixels);
        case ReceiptKind::PwgRaster: break;
    }
    format = "image/pwg-raster";
    return pwgRasterOf(pixels.data, kWidth, static_cast<unsigned>(pixels.height));
}

std::vector<std::string> codesOnPages(const std::vector<std::string> &pages) {
    // zbarimg complains on standard error where no D-Bus runs; only its codes are wanted.
    std::string command = "(zbarimg --quiet --raw -Sdisable -Sqrcode.enable";
    for (const std::string &page : pages) command += " " + quoted(page);
    command += " 2>/dev/null)";
    std::string output;
    // The exit status is not looked at: pages without a readable code just give an empty list.
    runCommand(command, &output);
    std::vector<std::string> codes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // One line is one code, so a code must not contain a line break.
        if (!line.empty()) codes.push_back(line);
    }
    return codes;
}

}  // namespace mtxapp::test
