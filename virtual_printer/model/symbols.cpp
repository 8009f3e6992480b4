/*
 * Draws barcodes by letting zint encode the data and then reading its module matrix bit by bit.
 * Both drawing functions hand their data to encode, which returns an owned symbol or null, and
 * then blow each set module up into a block of dots. Only the matrix and the text are taken from
 * zint, so sizes follow from the dot counts the caller gives. A failure comes back as an empty
 * optional with the reason in the caller's error string; nothing is kept between calls.
 */
#include "model/symbols.h"

#include <zint.h>

#include <functional>
#include <memory>
#include <string>

namespace vp {
namespace {

struct SymbolDeleter {
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Modules are packed eight to a byte, lowest bit first: column 10 is bit 2 of byte 1. Row and
// column are not checked, so callers stay below the symbol's rows and width.
bool moduleIsSet(const zint_symbol &symbol, int row, int column) {
    return (symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

// Both EAN forms share one zint id, under which the number of digits decides which of them is
// drawn.
int zintSymbology(LinearSymbology symbology) {
    switch (symbology) {
        case LinearSymbology::UpcA: return BARCODE_UPCA;
        case LinearSymbology::UpcE: return BARCODE_UPCE;
        case LinearSymbology::Ean13:
        case LinearSymbology::Ean8: return BARCODE_EANX;
        case LinearSymbology::Code39: return BARCODE_CODE39;
        case LinearSymbology::Itf: return BARCODE_C25INTER;
        case LinearSymbology::Codabar: return BARCODE_CODABAR;
        case LinearSymbology::Code93: return BARCODE_CODE93;
        case LinearSymbology::Code128: return BARCODE_CODE128;
    }
    // Reached only by a value outside the enumerators, as each of them has a case above.
    return BARCODE_CODE128;
}

// Returns null with error filled, or a symbol whose size is above zero. On success error is left
// as it was.
SymbolPtr encode(int symbology, std::string_view data, std::string &error,
                 const std::function<void(zint_symbol &)> &configure = {}) {
    SymbolPtr symbol(ZBarcode_Create());
    if (!symbol) {
        error = "out of memory";
        return nullptr;
    }
    symbol->symbology = symbology;
    // Bytes are encoded as they come, not read as UTF-8.
    symbol->input_mode = DATA_MODE;
    // The options must be in place before ZBarcode_Encode, which reads them.
    if (configure) configure(*symbol);
    // The length is passed along, so the view needs no terminating zero. Zint takes a length of 0
    // as a request to measure the string itself, which is why the callers turn empty data away
    // first.
    int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.data()), static_cast<int>(data.size()));
    // Codes below ZINT_ERROR are warnings and the symbol is still usable. The message is copied
    // out before the return frees the symbol that holds it.
    if (result >= ZINT_ERROR || symbol->width <= 0 || symbol->rows <= 0) {
        error = symbol->errtxt;
        return nullptr;
    }
    return symbol;
}

// UPC-E is UPC-A with zeros suppressed. A UPC-A number N MMMMM PPPPP [C] with such zeros
// gives its UPC-E form N dddddd [C], the last of the six digits telling where the zeros
// were; the check digit is the same for both.
std::optional<std::string> upcEFromUpcA(std::string_view upcA) {
    // Only number systems 0 and 1 have a short form. The caller guarantees 11 or 12 characters, so
    // the fixed positions exist: 0 the number system, 1-5 the maker, 6-10 the product, 11 the
    // check digit if given.
    if (upcA[0] != '0' && upcA[0] != '1') return std::nullopt;
    const std::string maker(upcA.substr(1, 5));
    const std::string product(upcA.substr(6, 5));
    std::string six;
    // The order of the tests matters, since a number can satisfy several and the first one wins.
    // Maker 42100 with product 00526 gives 42, 526 and the maker's third digit 1: 425261.
    if (maker[2] <= '2' && maker.ends_with("00") && product.starts_with("00")) {
        six = maker.substr(0, 2) + product.substr(2) + maker[2];
    } else if (maker.ends_with("00") && product.starts_with("000")) {
        // Maker 42500 with product 00026 gives 425263.
        six = maker.substr(0, 3) + product.substr(3) + '3';
    } else if (maker.ends_with('0') && product.starts_with("0000")) {
        // Maker 42560 with product 00007 gives 425674.
        six = maker.substr(0, 4) + product[4] + '4';
    } else if (product.starts_with("0000") && product[4] >= '5') {
        // A product of 5 to 9 is its own last digit, as 0 to 4 already mark the forms above: maker
        // 42567 with product 00008 gives 425678.
        six = maker + product[4];
    } else {
        return std::nullopt;
    }
    // With 11 characters the substr starts exactly at the end and adds nothing; with 12 it carries
    // the check digit over.
    return upcA[0] + six + std::string(upcA.substr(11));
}

}  // namespace

std::optional<LinearSymbol> drawLinearSymbol(LinearSymbology symbology, std::string_view data, int moduleWidth,
                                             int height, std::string &error) {
    if (data.empty()) {
        error = "no data";
        return std::nullopt;
    }
    std::string upcE;
    // Other lengths go to zint unchanged, as numbers already in the short form.
    if (symbology == LinearSymbology::UpcE && (data.size() == 11 || data.size() == 12)) {
        auto shortened = upcEFromUpcA(data);
        if (!shortened) {
            error = "UPC-A number without a UPC-E form";
            return std::nullopt;
        }
        // The view now points into upcE, which is declared outside this block so that it outlives
        // it.
        upcE = *shortened;
        data = upcE;
    }
    int zintId = zintSymbology(symbology);
    // EAN data with its check digit (13 or 8 digits) is checked rather than completed.
    if ((symbology == LinearSymbology::Ean13 && data.size() == 13) || (symbology == LinearSymbology::Ean8 && data.size() == 8)) {
        zintId = BARCODE_EANX_CHK;
    }
    SymbolPtr symbol = encode(zintId, data, error);
    if (!symbol) return std::nullopt;
    // Linear codes use their last row: the bars (EAN/UPC add-on rows are not used here).
    const int row = symbol->rows - 1;
    // An EAN-13 of 95 modules at 3 dots each becomes a bitmap 285 dots wide.
    LinearSymbol out{Bitmap(symbol->width * moduleWidth, height), reinterpret_cast<const char *>(symbol->text)};
    for (int column = 0; column < symbol->width; ++column) {
        if (!moduleIsSet(*symbol, row, column)) continue;
        int x0 = column * moduleWidth;
        for (int y = 0; y < height; ++y) {
            for (int x = x0; x < x0 + moduleWidth; ++x) out.bars.set(x, y, 1);
        }
    }
    // When zint supplies no text, the encoded data stands in; for a converted UPC-E that is the
    // short number.
    if (out.hri.empty()) out.hri = std::string(data);
    return out;
}

std::optional<Bitmap> drawMatrixSymbol(MatrixSymbology symbology, std::string_view data, const MatrixOptions &options,
                                       std::string &error) {
    if (data.empty()) {
        error = "no data";
        return std::nullopt;
    }
    int zintId = symbology == MatrixSymbology::Qr       ? BARCODE_QRCODE
                 : symbology == MatrixSymbology::DataMatrix ? BARCODE_DATAMATRIX
                 : options.truncated                        ? BARCODE_PDF417COMP
                                                            : BARCODE_PDF417;
    // The options are captured by copy, so the returned function does not depend on the caller's
    // object. Data Matrix takes none of them.
    auto configureFor = [symbology](const MatrixOptions &opts) {
        return [symbology, opts](zint_symbol &symbol) {
            if (symbology == MatrixSymbology::Qr) {
                symbol.option_1 = opts.errorCorrection >= 1 && opts.errorCorrection <= 4 ? opts.errorCorrection : 2;
                if (opts.size >= 1 && opts.size <= 40) symbol.option_2 = opts.size;
            } else if (symbology == MatrixSymbology::Pdf417) {
                if (opts.errorCorrection >= 0 && opts.errorCorrection <= 8) symbol.option_1 = opts.errorCorrection;
                if (opts.size >= 1 && opts.size <= 30) symbol.option_2 = opts.size;
                if (opts.rows >= 3 && opts.rows <= 90) symbol.option_3 = opts.rows;
            }
        };
    };
    SymbolPtr symbol = encode(zintId, data, error, configureFor(options));
    // When the retry succeeds, error still holds the message of the first attempt, so callers must
    // judge by the returned optional and not by the string.
    if (!symbol && symbology == MatrixSymbology::Qr && options.size > 0) {
        // A version too small for the data: the printer picks the smallest that fits.
        MatrixOptions automatic = options;
        automatic.size = 0;
        symbol = encode(zintId, data, error, configureFor(automatic));
    }
    if (!symbol) return std::nullopt;
    const int module = std::max(1, options.moduleSize);
    // PDF417 rows are taller than a module is wide: module 3 with row height 3 makes each row 9
    // dots high. The other codes have square modules.
    const int rowHeight = symbology == MatrixSymbology::Pdf417 ? module * std::max(1, options.rowHeight) : module;
    Bitmap out(symbol->width * module, symbol->rows * rowHeight);
    for (int row = 0; row < symbol->rows; ++row) {
        for (int column = 0; column < symbol->width; ++column) {
            if (!moduleIsSet(*symbol, row, column)) continue;
            for (int y = 0; y < rowHeight; ++y) {
                for (int x = 0; x < module; ++x) out.set(column * module + x, row * rowHeight + y, 1);
            }
        }
    }
    return out;
}

}  // namespace vp
