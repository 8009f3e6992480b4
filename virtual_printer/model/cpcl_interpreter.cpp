/*
 * Interprets CPCL label text one line at a time and gathers the resulting glyphs, bitmaps and
 * rectangles on a page. Settings such as bold or alignment stay in the interpreter's fields, and
 * drawing commands read them as they run. QR and PDF-417 codes span several lines, so their
 * command line is held back while the following lines are collected, until an end word draws the
 * symbol. PRINT moves the page to finished_, from where takeLabel() hands it out.
 */
#include <algorithm>
#include <charconv>

#include "model/label_drawing.h"
#include "model/label_interpreters.h"

namespace vp {
namespace {

constexpr int kLimit = 16384;

// from_chars leaves value at 0 when the word is no number or overflows int, so bad input reads as
// 0. "12x" reads as 12, and "20000" is held to 16384.
int number(std::string_view word) {
    int value = 0;
    std::from_chars(word.data(), word.data() + word.size(), value);
    return std::clamp(value, -kLimit, kLimit);
}

// The words must be views into this same line, because the start is found by pointer distance.
// Cutting from the line rather than joining words keeps repeated spaces in the data.
std::string_view restOfLine(std::string_view line, std::span<const std::string_view> words, std::size_t from) {
    if (from >= words.size()) return {};
    return line.substr(static_cast<std::size_t>(words[from].data() - line.data()));
}

int qrLevel(char letter) {
    switch (letter) {
        case 'L': return 1;
        case 'Q': return 3;
        case 'H': return 4;
        default: return 2;
    }
}

}  // namespace

LabelAction CpclInterpreter::line(std::string_view text) {
    std::vector<std::string_view> words = cpclWords(text);
    // While a code is pending, even a line that looks like a command is taken as data.
    if (pending_ != Pending::None) {
        if (!words.empty() && (words[0] == "ENDQR" || words[0] == "ENDPDF")) {
            finishMatrix(pendingData_);
        } else {
            pendingData_ += text;
        }
        return LabelAction::None;
    }
    if (words.empty()) return LabelAction::None;
    if (words[0] == "!") {
        startLabel(words);
        return LabelAction::None;
    }
    return drawCommand(words[0], std::span(words).subspan(1), text);
}

// Settings of the previous label are dropped, and so is a finished label not yet taken. "! 0 200
// 200 210 1" gives offset 0 and height 210.
void CpclInterpreter::startLabel(std::span<const std::string_view> words) {
    *this = CpclInterpreter{};
    offset_ = words.size() > 1 ? number(words[1]) : 0;
    page_.height = words.size() > 4 ? std::clamp(number(words[4]), 1, kMaxLabelDots) : kDefaultLabelHeight;
}

LabelAction CpclInterpreter::drawCommand(std::string_view keyword, std::span<const std::string_view> args, std::string_view text) {
    auto arg = [&](std::size_t i) { return i < args.size() ? number(args[i]) : 0; };
    // CPCL angles run counterclockwise while the page's run clockwise, so TEXT90 becomes 270 and
    // TEXT270 becomes 90.
    if (keyword == "TEXT" || keyword == "T") drawText(0, args, text);
    else if (keyword == "VTEXT" || keyword == "VT" || keyword == "TEXT90" || keyword == "T90") drawText(270, args, text);
    else if (keyword == "TEXT180" || keyword == "T180") drawText(180, args, text);
    else if (keyword == "TEXT270" || keyword == "T270") drawText(90, args, text);
    else if (keyword == "BARCODE" || keyword == "B" || keyword == "VBARCODE" || keyword == "VB") {
        if (!args.empty() && (args[0] == "QR" || args[0] == "PDF-417")) {
            pending_ = args[0] == "QR" ? Pending::Qr : Pending::Pdf417;
            pendingHead_ = std::string(text);
            // PDF-417 data may begin on the command line itself, after its twelve leading words;
            // QR data starts on the next line.
            pendingData_ = std::string(restOfLine(text, cpclWords(text), 12));
            if (pending_ == Pending::Qr) pendingData_.clear();
        } else {
            drawBarcode(keyword[0] == 'V' ? 270 : 0, args);
        }
    } else if (keyword == "PW") page_.width = std::clamp(arg(0), 1, kMaxLabelDots);
    else if (keyword == "BOX") drawBoxOutline(page_, offset_ + arg(0), arg(1), offset_ + arg(2), arg(3), arg(4));
    else if (keyword == "LINE" || keyword == "L") drawLine(page_, offset_ + arg(0), arg(1), offset_ + arg(2), arg(3), arg(4));
    else if (keyword == "IL" || keyword == "INVERSE-LINE") {
        int x0 = offset_ + arg(0), y0 = arg(1), x1 = offset_ + arg(2), y1 = arg(3), w = std::max(1, arg(4));
        RectElement rect = y0 == y1 ? RectElement{std::min(x0, x1), y0, std::abs(x1 - x0), w, RectElement::Mode::Invert}
                                    : RectElement{x0, std::min(y0, y1), w, std::abs(y1 - y0), RectElement::Mode::Invert};
        page_.elements.push_back(rect);
    } else if (keyword == "LEFT") align_ = 0;
    else if (keyword == "CENTER") align_ = 1;
    else if (keyword == "RIGHT") align_ = 2;
    else if (keyword == "SETBOLD") bold_ = arg(0) > 0;
    else if (keyword == "INVERSE-TEXT") inverse_ = arg(0) > 0;
    else if (keyword == "UT" || keyword == "UNDERLINE") underline_ = std::clamp(arg(0), 0, 4);
    else if (keyword == "SETSP") spacing_ = std::clamp(arg(0), 0, 64);
    else if (keyword == "PR") rotatePage_ = arg(0) == 1;
    else if (keyword == "BARCODE-TEXT" || keyword == "BT") hriOffset_ = !args.empty() && args[0] == "OFF" ? -1 : std::max(0, arg(2));
    else if (keyword == "PRINT") {
        // The page is moved out before the reset, which would otherwise discard it; finished_ is
        // set afterwards for the same reason.
        Page done = std::move(page_);
        if (rotatePage_) turnPageAround(done);
        *this = CpclInterpreter{};
        finished_ = std::move(done);
        return LabelAction::PrintLabel;
    } else if (keyword == "FORM" || keyword == "END" || keyword == "ABORT") return LabelAction::None;
    else return LabelAction::Unsupported;
    return LabelAction::None;
}

void CpclInterpreter::drawText(int rotation, std::span<const std::string_view> args, std::string_view text) {
    if (args.size() < 5) return;
    LabelTextStyle style;
    int font = number(args[0]);
    style.font = font <= 2 ? FontId::B : FontId::A;
    style.widthScale = style.heightScale = std::clamp(number(args[1]) + 1, 1, 8);
    style.rotation = rotation;
    style.bold = bold_;
    style.inverse = inverse_;
    style.underline = underline_;
    style.spacing = spacing_;
    std::vector<std::string_view> words = cpclWords(text);
    std::string_view content = restOfLine(text, words, 5);
    int x = offset_ + number(args[2]);
    if (rotation == 0 && align_ != 0) {
        // Alignment replaces the x coordinate: on a 576-dot page, ten unscaled font A characters
        // without spacing take 120 dots, leaving 456, so centring starts them at 228.
        int free = page_.width - labelTextWidth(content, style);
        x = align_ == 1 ? free / 2 : free;
    }
    drawLabelText(page_, x, number(args[3]), content, style);
}

void CpclInterpreter::drawBarcode(int rotation, std::span<const std::string_view> args) {
    // The data is the seventh argument. With fewer, or with an unknown type, nothing is drawn, yet
    // the line still counts as handled.
    if (args.size() < 7) return;
    LinearSymbology symbology;
    if (!linearSymbologyByName(args[0], symbology)) return;
    std::string error;
    auto symbol = drawLinearSymbol(symbology, args[6], std::clamp(number(args[1]), 1, 8), std::clamp(number(args[3]), 1, 1024), error);
    if (!symbol) return;
    int x = offset_ + number(args[4]);
    int y = number(args[5]);
    drawLabelBitmap(page_, x, y, symbol->bars, rotation);
    // hriOffset_ is -1 when the text is off; otherwise it is the gap in dots between bars and
    // text.
    if (hriOffset_ >= 0 && rotation == 0) {
        LabelTextStyle style;
        style.font = FontId::B;
        int textX = x + (symbol->bars.width - labelTextWidth(symbol->hri, style)) / 2;
        drawLabelText(page_, textX, y + symbol->bars.height + hriOffset_, symbol->hri, style);
    }
}

void CpclInterpreter::finishMatrix(std::string_view data) {
    std::vector<std::string_view> head = cpclWords(pendingHead_);
    auto headNumber = [&](std::size_t i) { return i < head.size() ? number(head[i]) : 0; };
    MatrixOptions options;
    std::string error;
    std::optional<Bitmap> symbol;
    if (pending_ == Pending::Qr) {
        // "BARCODE QR x y M m U u", then a line of error level, mode, comma, data.
        options.moduleSize = std::clamp(headNumber(7), 1, 32);
        // For "MA,HELLO" the first letter sets the level and the symbol holds "HELLO"; without a
        // comma the whole text is encoded.
        std::size_t comma = data.find(',');
        options.errorCorrection = data.empty() ? 2 : qrLevel(data[0]);
        symbol = drawMatrixSymbol(MatrixSymbology::Qr, comma == std::string_view::npos ? data : data.substr(comma + 1), options, error);
    } else {
        // "BARCODE PDF-417 x y XD xd YD yd C c S s".
        options.moduleSize = std::clamp(headNumber(5), 1, 32);
        // Row height is counted in modules, not dots: a module of 2 and a height of 6 give 3. The
        // clamp above keeps the divisor at 1 or more.
        options.rowHeight = std::clamp(headNumber(7) / options.moduleSize, 1, 8);
        options.size = headNumber(9);
        options.errorCorrection = headNumber(11);
        symbol = drawMatrixSymbol(MatrixSymbology::Pdf417, data, options, error);
    }
    if (symbol) page_.elements.push_back(BitmapElement{offset_ + headNumber(2), headNumber(3), std::move(*symbol)});
    // data is a view of pendingData_, so the buffers are cleared only after the symbol is drawn.
    pending_ = Pending::None;
    pendingHead_.clear();
    pendingData_.clear();
}

void CpclInterpreter::graphic(int widthBytes, int height, int x, int y, std::span<const std::uint8_t> rows) {
    Bitmap picture(std::min(widthBytes * 8, kMaxLabelDots), std::min(height, kMaxLabelDots));
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            // The row offset uses the full widthBytes even when the picture is cropped, so rows
            // stay aligned. The highest bit is the leftmost dot, and missing bytes leave white
            // dots.
            std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(widthBytes) + static_cast<std::size_t>(column / 8);
            if (at < rows.size() && (rows[at] & (0x80 >> (column % 8)))) picture.set(column, row, 1);
        }
    }
    page_.elements.push_back(BitmapElement{offset_ + x, y, std::move(picture)});
}

// The page is moved out, so each label can be taken once, and it must be taken before the next "!"
// or PRINT.
Page CpclInterpreter::takeLabel() { return std::move(finished_); }

}  // namespace vp
