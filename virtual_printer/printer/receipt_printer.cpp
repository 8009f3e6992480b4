/*
 * Carries out decoded receipt commands on the model. apply is the single entry: mode commands
 * write straight into the model's PrintModes, text and feeds go to the model's methods, and codes
 * and pictures are first drawn as bitmaps by the helpers and then placed. The returned string is a
 * note on what happened, empty when there is nothing to tell. Barcode settings, two-dimensional
 * code options with their data, and stored images live here and carry over from one command to the
 * next.
 */
#include "printer/receipt_printer.h"

#include <algorithm>

#include "model/code_pages.h"

namespace vp {
namespace {

constexpr int kMaxModuleWidth = 6;
constexpr int kMaxModuleSize = 16;

// Low byte first: 0x2C 0x01 is 300. Both bytes must exist.
int le16(const Bytes &bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

// Parameters given either as 0/1/2 or as the digits '0'/'1'/'2'.
int digitParameter(std::uint8_t value) { return value >= '0' && value <= '9' ? value - '0' : value; }

// A barcode type can be requested by either of two numbers, one for each form of the command.
struct BarcodeType {
    std::uint8_t firstForm;
    std::uint8_t secondForm;
    LinearSymbology symbology;
};

// Code 93 and Code 128 exist only in the second form, so their first number is the filler 0xff.
constexpr BarcodeType kBarcodeTypes[] = {
    {0, 65, LinearSymbology::UpcA},   {1, 66, LinearSymbology::UpcE},    {2, 67, LinearSymbology::Ean13},
    {3, 68, LinearSymbology::Ean8},   {4, 69, LinearSymbology::Code39},  {5, 70, LinearSymbology::Itf},
    {6, 71, LinearSymbology::Codabar}, {0xff, 72, LinearSymbology::Code93}, {0xff, 73, LinearSymbology::Code128},
};

// CODE128 data selects its code set with "{A", "{B" or "{C"; in set C each byte is a
// pair of digits. The text to encode is what those stand for.
std::string code128Text(const Bytes &data) {
    std::string text;
    // Data that names no code set is read as set B.
    char codeSet = 'B';
    for (std::size_t i = 0; i < data.size(); ++i) {
        // A brace takes the next byte with it: a set letter switches, a second brace stands for a
        // brace in the text, and any other selector is dropped. A brace at the very end has no
        // partner and is handled as data. In set C this cannot swallow digits, as pairs end at 99
        // and the brace is 123.
        if (data[i] == '{' && i + 1 < data.size()) {
            char selector = static_cast<char>(data[i + 1]);
            ++i;
            if (selector == 'A' || selector == 'B' || selector == 'C') codeSet = selector;
            else if (selector == '{') text += '{';
            continue;
        }
        // Bytes 12 and 7 give "1207"; the remainder keeps both characters digits even for a byte
        // above 99.
        if (codeSet == 'C') {
            int pair = data[i] % 100;
            text += static_cast<char>('0' + pair / 10);
            text += static_cast<char>('0' + pair % 10);
        } else {
            text += static_cast<char>(data[i]);
        }
    }
    return text;
}

// The same levels as MatrixOptions uses for QR, with M for any other byte.
int qrLevelFromLetter(std::uint8_t letter) {
    switch (letter) {
        case 'L': return 1;
        case 'Q': return 3;
        case 'H': return 4;
        default: return 2;
    }
}

// Unpacks rows of widthBytes bytes, the highest bit being the leftmost dot. Width beyond the print
// area is cut, yet rows are still stepped by the full widthBytes, so the later ones stay aligned:
// 80 bytes hold 640 dots, of which 576 are kept.
Bitmap rowsToBitmap(const Bytes &data, std::size_t offset, int widthBytes, int height) {
    Bitmap image(std::min(widthBytes * 8, kPrintAreaDots), height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::size_t at = offset + static_cast<std::size_t>(y) * static_cast<std::size_t>(widthBytes) + static_cast<std::size_t>(x / 8);
            // Dot 10 of a row is byte 1, mask 0x20. Where the data ends early the remaining dots
            // stay white.
            if (at < data.size() && (data[at] & (0x80 >> (x % 8)))) image.set(x, y, 1);
        }
    }
    return image;
}

// Keeps zero bytes, and gives an empty string when the start lies at or past the end.
std::string asString(const Bytes &data, std::size_t from = 0) {
    return from < data.size() ? std::string(data.begin() + static_cast<std::ptrdiff_t>(from), data.end()) : std::string();
}

}  // namespace

// The selected two-dimensional code type, the data stored for QR and PDF417, and the stored images
// are not touched, so they survive a reset.
void ReceiptPrinter::initialize() {
    model_.initialize();
    barcodeWidth_ = 3;
    barcodeHeight_ = 162;
    hriPosition_ = HriPosition::None;
    hriFont_ = FontId::A;
    qr_ = MatrixOptions{};
    pdf417_ = MatrixOptions{};
}

std::string ReceiptPrinter::apply(const Command &command) {
    PrintModes &modes = model_.modes();
    // The indexes into p are not checked below, so a command must arrive with every parameter byte
    // its op reads.
    const Bytes &p = command.params;
    switch (command.op) {
        case Op::Text: model_.addText(command.data); break;
        case Op::LineFeed: model_.printLine(); break;
        case Op::Tab: model_.tab(); break;
        case Op::CancelLine: model_.cancelLine(); break;
        case Op::Initialize: initialize(); break;
        // One byte sets all five modes at once, so a clear bit switches its mode off. 0x18 means
        // bold and double height, and also font A, single width and no underline.
        case Op::PrintMode:
            modes.font = (p[0] & 0x01) ? FontId::B : FontId::A;
            modes.bold = (p[0] & 0x08) != 0;
            modes.heightScale = (p[0] & 0x10) ? 2 : 1;
            modes.widthScale = (p[0] & 0x20) ? 2 : 1;
            modes.underline = (p[0] & 0x80) ? 1 : 0;
            break;
        case Op::RightSpacing: modes.rightSpacing = p[0]; break;
        case Op::AbsolutePosition: model_.moveTo(le16(p, 0)); break;
        // The cast makes the value signed: 0xF6 0xFF is -10, a move to the left.
        case Op::RelativePosition: model_.moveBy(static_cast<std::int16_t>(le16(p, 0))); break;
        case Op::Underline: modes.underline = std::min(digitParameter(p[0]), 2); break;
        case Op::DefaultLineSpacing: modes.lineSpacing = kDefaultLineSpacing; break;
        case Op::LineSpacing: modes.lineSpacing = p[0]; break;
        case Op::TabPositions:
            // The new list replaces the old one, and an empty list brings back the stops every 8
            // characters.
            modes.tabColumns.assign(command.data.begin(), command.data.end());
            break;
        case Op::Bold:
        // Both commands share one flag, so switching either off ends the other too.
        case Op::DoubleStrike: modes.bold = (p[0] & 1) != 0; break;
        case Op::FeedDots: model_.printLine(p[0]); break;
        // The spacing in force decides the distance: 5 lines at 30 dots feed 150.
        case Op::FeedLines: model_.printLine(p[0] * modes.lineSpacing); break;
        case Op::Font: modes.font = digitParameter(p[0]) == 1 ? FontId::B : FontId::A; break;
        case Op::Rotate90: modes.rotate90 = digitParameter(p[0]) == 1 || digitParameter(p[0]) == 2; break;
        case Op::Align: modes.align = std::min(digitParameter(p[0]), 2); break;
        case Op::CodePage:
            // An unknown table leaves the current one in force, and the note names it.
            if (!isKnownCodePage(p[0])) return "code table " + std::to_string(p[0]) + " not available, kept " + std::string(codePageName(modes.codePage));
            modes.codePage = p[0];
            return "now " + std::string(codePageName(p[0]));
        case Op::UpsideDown: modes.upsideDown = (p[0] & 1) != 0; break;
        case Op::CharacterSize:
            // Width sits in the high half of the byte and height in the low half, each stored as
            // one less than the scale: 0x21 is three times wide and twice high.
            modes.widthScale = ((p[0] >> 4) & 7) + 1;
            modes.heightScale = (p[0] & 7) + 1;
            break;
        case Op::Inverse: modes.inverse = (p[0] & 1) != 0; break;
        case Op::LeftMargin: modes.leftMargin = le16(p, 0); break;
        // A width of 0 stands for the whole print area.
        case Op::PrintAreaWidth: modes.areaWidth = le16(p, 0) == 0 ? kPrintAreaDots : le16(p, 0); break;
        case Op::BarcodeWidth: barcodeWidth_ = std::clamp<int>(p[0], 1, kMaxModuleWidth); break;
        case Op::BarcodeHeight: barcodeHeight_ = std::max<int>(p[0], 1); break;
        // The mask keeps the value within the four enumerators.
        case Op::HriPosition: hriPosition_ = static_cast<HriPosition>(digitParameter(p[0]) & 3); break;
        case Op::HriFont: hriFont_ = digitParameter(p[0]) == 1 ? FontId::B : FontId::A; break;
        case Op::Barcode: return printBarcode(command);
        case Op::Symbol2DSelect:
            // A refused type leaves the earlier selection in place.
            if (p[0] > 2) return "no such two-dimensional code type";
            selected2D_ = p[0] == 0 ? MatrixSymbology::Pdf417 : p[0] == 1 ? MatrixSymbology::DataMatrix : MatrixSymbology::Qr;
            break;
        case Op::Symbol2DPrint: {
            // These options serve this one print; those collected by the function commands in qr_
            // and pdf417_ are neither used nor changed. For Data Matrix only the module size is
            // taken from the parameters.
            MatrixOptions options;
            options.moduleSize = std::clamp<int>(p[2], 1, kMaxModuleSize);
            if (selected2D_ == MatrixSymbology::Qr) {
                options.size = p[0];
                options.errorCorrection = qrLevelFromLetter(p[1]);
            } else if (selected2D_ == MatrixSymbology::Pdf417) {
                options.size = p[0];
                options.errorCorrection = p[1];
            }
            return printSymbol(selected2D_, asString(command.data), options);
        }
        case Op::Symbol2DFunction: return apply2DFunction(command.data);
        case Op::ColumnImage: return printColumnImage(command);
        case Op::RasterImage: return printRasterImage(command);
        case Op::RasterRow: printRasterRow(command); break;
        case Op::DownloadImage: return storeImage(command);
        case Op::PrintStoredImage: return printStoredImage(p[0]);
        default: break;
    }
    return {};
}

// Finds the type under either of its numbers, then draws the symbol with the width, height and
// text settings that earlier commands left behind. On failure the receipt stays unchanged and the
// note carries the reason.
std::string ReceiptPrinter::printBarcode(const Command &command) {
    const std::uint8_t m = command.params[0];
    const BarcodeType *type = nullptr;
    for (const BarcodeType &candidate : kBarcodeTypes) {
        if (candidate.firstForm == m || candidate.secondForm == m) type = &candidate;
    }
    if (!type) return "barcode type " + std::to_string(m) + " not supported";
    std::string data = type->symbology == LinearSymbology::Code128 ? code128Text(command.data) : asString(command.data);
    std::string error;
    auto symbol = drawLinearSymbol(type->symbology, data, barcodeWidth_, barcodeHeight_, error);
    if (!symbol) return "barcode not printed: " + error;
    model_.placeBarcode(*symbol, hriPosition_, hriFont_);
    return {};
}

std::string ReceiptPrinter::printSymbol(MatrixSymbology symbology, std::string_view data, const MatrixOptions &options) {
    std::string error;
    auto symbol = drawMatrixSymbol(symbology, data, options, error);
    if (!symbol) return "code not printed: " + error;
    model_.placeBlock(*symbol);
    return {};
}

// Each call is one step of a sequence: settings and data are stored per code type, and function 81
// prints from them. Byte 0 selects the code (48 PDF417, 49 QR), byte 1 the function, and its
// parameters start at byte 2.
std::string ReceiptPrinter::apply2DFunction(const Bytes &data) {
    if (data.size() < 2) return "function too short";
    const std::uint8_t symbol = data[0];
    const std::uint8_t function = data[1];
    const bool qr = symbol == 49;
    if (!qr && symbol != 48) return "two-dimensional code " + std::to_string(symbol) + " not supported";
    MatrixOptions &options = qr ? qr_ : pdf417_;
    std::string &stored = qr ? qrData_ : pdf417Data_;
    // A parameter the data does not reach reads as 0.
    auto parameter = [&](std::size_t i) { return i < data.size() ? data[i] : 0; };
    switch (function) {
        // The column count for PDF417 is set after the switch; for QR the function changes
        // nothing.
        case 65: break;  // model or columns
        case 66:
            // 0 means automatic; a count outside 3 to 90 is ignored and the earlier one stays.
            if (!qr && (parameter(2) == 0 || (parameter(2) >= 3 && parameter(2) <= 90))) options.rows = parameter(2);
            break;
        case 67: options.moduleSize = std::clamp<int>(parameter(2), 1, kMaxModuleSize); break;
        case 68: if (!qr) options.rowHeight = std::clamp<int>(parameter(2), 1, 8); break;
        case 69:
            // QR sends 48 to 51 for levels 1 to 4, so 49 becomes 2, which is M. PDF417 sends 48
            // followed by the level as a digit, so 48, 53 sets level 5; with another first value
            // the level stays.
            if (qr) options.errorCorrection = std::clamp(parameter(2) - 47, 1, 4);
            else if (parameter(2) == 48) options.errorCorrection = std::clamp(parameter(3) - 48, 0, 8);
            break;
        case 70:
            if (qr) return "function 70 not supported";
            // Values above 1 are ignored and keep the earlier setting.
            if (parameter(2) <= 1) options.truncated = parameter(2) == 1;
            break;
        // The data proper starts after byte 2 and replaces what was stored before.
        case 80: stored = asString(data, 3); break;
        // The stored data is kept, so repeating the function prints the code again. With nothing
        // stored the note says that there is no data.
        case 81: return printSymbol(qr ? MatrixSymbology::Qr : MatrixSymbology::Pdf417, stored, options);
        default: return "function " + std::to_string(function) + " not supported";
    }
    if (!qr && function == 65) options.size = parameter(2);
    return {};
}

// Draws a picture sent column by column, each column being 1 or 3 bytes from top to bottom, and
// adds it to the line being assembled instead of printing it at once.
std::string ReceiptPrinter::printColumnImage(const Command &command) {
    const std::uint8_t m = command.params[0];
    const int columns = command.params[1] | (command.params[2] << 8);
    const int bytesPerColumn = m >= 32 ? 3 : 1;
    // Horizontal and vertical dot sizes of the four densities on an 8 dots/mm head.
    const int dotWidth = (m == 0 || m == 32) ? 2 : 1;
    // Both kinds end up 24 dots high: 8 dots drawn three high, or 24 drawn one high.
    const int dotHeight = m >= 32 ? 1 : 3;
    // Cut in columns rather than dots, so a doubled column is never split: at 2 dots each, 288
    // columns fit.
    const int shown = std::min(columns, kPrintAreaDots / dotWidth);
    Bitmap image(shown * dotWidth, bytesPerColumn * 8 * dotHeight);
    for (int column = 0; column < shown; ++column) {
        for (int bit = 0; bit < bytesPerColumn * 8; ++bit) {
            // In a 3-byte column, bit 10 of column 2 is in byte 2 * 3 + 1 = 7, mask 0x20. The data
            // must hold all the columns shown, as this index is not checked.
            std::uint8_t byte = command.data[static_cast<std::size_t>(column * bytesPerColumn + bit / 8)];
            if (!(byte & (0x80 >> (bit % 8)))) continue;
            for (int dy = 0; dy < dotHeight; ++dy) {
                for (int dx = 0; dx < dotWidth; ++dx) image.set(column * dotWidth + dx, bit * dotHeight + dy, 1);
            }
        }
    }
    model_.addInlineImage(image);
    return shown < columns ? "cut to the paper width" : std::string();
}

std::string ReceiptPrinter::printRasterImage(const Command &command) {
    // Bit 0 doubles the width and bit 1 the height, so mode 3 doubles both.
    const int mode = digitParameter(command.params[0]) & 3;
    const int widthBytes = le16(command.params, 1);
    const int height = le16(command.params, 3);
    Bitmap image = rowsToBitmap(command.data, 0, widthBytes, height);
    model_.placeBlock(scaled(image, (mode & 1) ? 2 : 1, (mode & 2) ? 2 : 1));
    return widthBytes * 8 > kPrintAreaDots ? "cut to the paper width" : std::string();
}

// The row is unpacked once and appended as often as asked; 0 prints nothing. Since the model joins
// rows of the same width, a run of these commands builds one picture.
void ReceiptPrinter::printRasterRow(const Command &command) {
    const int repeat = command.params[0];
    const int widthBytes = command.params[2];
    Bitmap row = rowsToBitmap(command.data, 0, widthBytes, 1);
    for (int i = 0; i < repeat; ++i) model_.appendRasterRow(row);
}

std::string ReceiptPrinter::storeImage(const Command &command) {
    const int number = command.params[0];
    const int widthBytes = le16(command.params, 1);
    const int height = le16(command.params, 3);
    // A second image under the same number replaces the first. Nothing is printed until the number
    // is called up.
    storedImages_[number] = rowsToBitmap(command.data, 0, widthBytes, height);
    return "stored as image " + std::to_string(number);
}

std::string ReceiptPrinter::printStoredImage(int number) {
    auto found = storedImages_.find(number);
    // An unknown number leaves the receipt as it is.
    if (found == storedImages_.end()) return "no image stored under " + std::to_string(number);
    model_.placeBlock(found->second);
    return {};
}

}  // namespace vp
