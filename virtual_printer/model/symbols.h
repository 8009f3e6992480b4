// Barcode symbols drawn as dots through libzint: linear codes with their human-readable
// text, and the two-dimensional PDF417, Data Matrix and QR codes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/page.h"

namespace vp {

enum class LinearSymbology { UpcA, UpcE, Ean13, Ean8, Code39, Itf, Codabar, Code93, Code128 };

struct LinearSymbol {
    Bitmap bars;      // from the first bar to the last: the white around them is the page's
    std::string hri;  // the text printed with it
};

struct SymbolResult {
    std::optional<Bitmap> bitmap;
    std::string error;
};

std::optional<LinearSymbol> drawLinearSymbol(LinearSymbology symbology, std::string_view data, int moduleWidth,
                                             int height, std::string &error);

enum class MatrixSymbology { Pdf417, DataMatrix, Qr };

struct MatrixOptions {
    int moduleSize = 3;      // dots per module
    int rowHeight = 3;       // PDF417: module heights per row
    int errorCorrection = -1; // QR: 1-4 (L M Q H), PDF417: 0-8; out of range: QR M, PDF417 automatic
    int size = 0;            // QR version, PDF417 columns; 0 automatic
    int rows = 0;            // PDF417 rows, 3-90; 0 automatic
    bool truncated = false;  // PDF417 without the right row indicators, ending in one bar
};

// The symbol alone, its outermost modules on the bitmap's edges; the white around it is
// the page's.
std::optional<Bitmap> drawMatrixSymbol(MatrixSymbology symbology, std::string_view data, const MatrixOptions &options,
                                       std::string &error);

}  // namespace vp
