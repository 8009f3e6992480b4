/*
 * Carries out TSPL label commands one at a time on a page that lives across calls. SIZE, REFERENCE
 * and CODEPAGE change state that later commands use, while the drawing commands add to page_ at
 * positions shifted by the reference point. PRINT copies the page into finished_ and returns
 * PrintLabel, after which the caller collects the copy with takeLabel. The returned action names
 * what is left for the caller to do; for setup and drawing that is None.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "model/code_pages.h"
#include "model/label_drawing.h"
#include "model/label_interpreters.h"

namespace vp {
namespace {

constexpr int kLimit = 16384;
constexpr int kDotsPerMm = 8;
constexpr int kDotsPerInch = 203;

// A missing argument reads as 0. The clamp keeps the sums with the reference point far inside the
// range of int.
int num(const TsplCommand &command, std::size_t i) {
    return i < command.args.size() ? std::clamp(tsplNumber(command.args[i]), -kLimit, kLimit) : 0;
}

// The empty string is static so that the returned reference stays valid after the call.
const std::string &text(const TsplCommand &command, std::size_t i) {
    static const std::string empty;
    return i < command.args.size() ? command.args[i].text : empty;
}

// Angles other than the three quarter turns, such as 45 or 360, count as unrotated.
int rotationOf(int degrees) { return degrees == 90 || degrees == 180 || degrees == 270 ? degrees : 0; }

// Label dimensions: millimetres when the unit is given, else inches.
int labelDots(const TsplArgument &argument) {
    // The conversion stops at the unit, so "40 mm" gives 40 * 8 = 320 dots, and "1.5" without a
    // unit gives 304.5, rounded to 305. Text that is no number gives 0, which the clamp raises to
    // 1.
    double value = std::atof(argument.text.c_str());
    bool millimetres = argument.text.find("mm") != std::string::npos;
    double dots = value * (millimetres ? kDotsPerMm : kDotsPerInch);
    return static_cast<int>(std::clamp(std::lround(dots), 1L, static_cast<long>(kMaxLabelDots)));
}

// Translates the code page number in the command to an ESC/POS table number: 1252 becomes 16. A
// page not listed, or text that is no number, falls back to table 0.
int escPosCodePage(int tsplCodePage) {
    switch (tsplCodePage) {
        case 850: return 2;
        case 860: return 3;
        case 863: return 4;
        case 865: return 5;
        case 1252: return 16;
        case 852: return 18;
        default: return 0;
    }
}

// Yields the levels MatrixOptions expects for QR. Only the capital letters match; everything else,
// a missing argument included, means M.
int qrLevel(const std::string &letter) {
    if (letter == "L") return 1;
    if (letter == "Q") return 3;
    if (letter == "H") return 4;
    return 2;
}

}  // namespace

LabelAction TsplInterpreter::command(const TsplCommand &command) {
    const std::string &keyword = command.keyword;
    // Shared by the three commands whose arguments are x, y, width and height. The reference point
    // is added now, so a later REFERENCE does not move elements already on the page.
    auto rect = [&](RectElement::Mode mode) {
        page_.elements.push_back(RectElement{referenceX_ + num(command, 0), referenceY_ + num(command, 1),
                                             num(command, 2), num(command, 3), mode});
    };
    if (keyword == "SIZE") {
        page_.width = labelDots(command.args[0]);
        // With one argument the height stays as it was.
        if (command.args.size() > 1) page_.height = labelDots(command.args[1]);
    } else if (keyword == "CLS") {
        // Only the elements go; size, reference point and code page stay in force.
        page_.elements.clear();
    } else if (keyword == "REFERENCE") {
        referenceX_ = num(command, 0);
        referenceY_ = num(command, 1);
    } else if (keyword == "CODEPAGE") {
        codePage_ = escPosCodePage(std::atoi(text(command, 0).c_str()));
    } else if (keyword == "BAR") {
        rect(RectElement::Mode::Fill);
    } else if (keyword == "REVERSE") {
        rect(RectElement::Mode::Invert);
    } else if (keyword == "ERASE") {
        rect(RectElement::Mode::Clear);
    } else if (keyword == "BOX") {
        // The third and fourth arguments are the opposite corner, not a size as in BAR, so the
        // reference point is added to them too.
        drawBoxOutline(page_, referenceX_ + num(command, 0), referenceY_ + num(command, 1), referenceX_ + num(command, 2),
                       referenceY_ + num(command, 3), num(command, 4));
    } else if (keyword == "CIRCLE") {
        drawCircle(page_, referenceX_ + num(command, 0), referenceY_ + num(command, 1), std::clamp(num(command, 2), 0, kMaxLabelDots),
                   num(command, 3));
    } else if (keyword == "TEXT") {
        drawText(command);
    } else if (keyword == "BARCODE") {
        drawBarcode(command);
    } else if (keyword == "QRCODE") {
        drawQr(command);
    } else if (keyword == "PRINT") {
        finished_ = page_;  // the image stays for further copies until CLS
        return LabelAction::PrintLabel;
    } else if (keyword == "CASHDRAWER") {
        return LabelAction::OpenDrawer;
    } else if (keyword == "SELFTEST") {
        return LabelAction::SelfTest;
    } else if (keyword == "~!T") {
        return LabelAction::ReportName;
    }
    // Unknown keywords end up here as well and leave the page unchanged.
    return LabelAction::None;
}

void TsplInterpreter::drawText(const TsplCommand &command) {
    LabelTextStyle style;
    const std::string &font = text(command, 2);
    style.font = font == "1" ? FontId::B : FontId::A;
    style.rotation = rotationOf(num(command, 3));
    // A missing scale reads as 0 and is raised to 1.
    style.widthScale = std::clamp(num(command, 4), 1, 10);
    style.heightScale = std::clamp(num(command, 5), 1, 10);
    style.codePage = codePage_;
    // The content is taken from the end of the list, so optional arguments before it do not shift
    // it.
    drawLabelText(page_, referenceX_ + num(command, 0), referenceY_ + num(command, 1), command.args.back().text, style);
}

void TsplInterpreter::drawBarcode(const TsplCommand &command) {
    LinearSymbology symbology;
    // An unknown type draws nothing, and so does data that cannot be encoded below: the error text
    // is dropped.
    if (!linearSymbologyByName(text(command, 2), symbology)) return;
    std::string error;
    const int narrow = std::clamp(num(command, 6), 1, 10);
    auto symbol = drawLinearSymbol(symbology, command.args.back().text, narrow, std::clamp(num(command, 3), 1, 1024), error);
    if (!symbol) return;
    const int x = referenceX_ + num(command, 0);
    const int y = referenceY_ + num(command, 1);
    const int rotation = rotationOf(num(command, 5));
    Bitmap block = symbol->bars;
    drawLabelBitmap(page_, x, y, block, rotation);
    // The text is added only for unrotated bars, as it is placed straight below them.
    if (num(command, 4) == 1 && rotation == 0) {
        LabelTextStyle style;
        style.font = FontId::B;
        // Centres the text under the bars. Text wider than the bars sticks out evenly on both
        // sides: 120 dots over 100 start 10 dots to the left.
        int textX = x + (symbol->bars.width - labelTextWidth(symbol->hri, style)) / 2;
        drawLabelText(page_, textX, y + symbol->bars.height, symbol->hri, style);
    }
}

void TsplInterpreter::drawQr(const TsplCommand &command) {
    MatrixOptions options;
    // options.size keeps its 0, so the smallest version that holds the data is chosen.
    options.errorCorrection = qrLevel(text(command, 2));
    options.moduleSize = std::clamp(num(command, 3), 1, 32);
    std::string error;
    auto symbol = drawMatrixSymbol(MatrixSymbology::Qr, command.args.back().text, options, error);
    if (!symbol) return;
    drawLabelBitmap(page_, referenceX_ + num(command, 0), referenceY_ + num(command, 1), *symbol, rotationOf(num(command, 5)));
}

// Moves the label out, so it is to be called once after each PRINT.
Page TsplInterpreter::takeLabel() { return std::move(finished_); }

}  // namespace vp
