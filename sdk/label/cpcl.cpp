// CPCL command builders: one command line (a few end with a second line) per call, sent
// at once. Coordinates and sizes are in dots; caller texts go into the line unchanged.
#include <cstring>

#include "label/label_command.h"
#include "ostrel.h"

using ostrel::label::atLeast;
using ostrel::label::inRange;
using ostrel::label::present;
using ostrel::label::sendLabelCommand;

namespace {

// The keyword of a text command names its rotation: 0, 90, 180 or 270 degrees.
const char *textKeyword(int rotation) {
    static const char *const keywords[] = {"TEXT", "VTEXT", "TEXT180", "TEXT270"};
    // The argument is evaluated before sendLabelCommand() runs its checks, so a bad rotation still
    // gets here. The empty string avoids an index outside the table; the inRange check then
    // refuses the call before anything is formatted.
    return rotation >= 0 && rotation <= 3 ? keywords[rotation] : "";
}

const char *alignKeyword(int align) {
    static const char *const keywords[] = {"LEFT", "CENTER", "RIGHT"};
    // As with textKeyword(), an align of 3 passes through here first and is then refused with -1
    // by the check in CPCL_SetAlign.
    return align >= 0 && align <= 2 ? keywords[align] : "";
}

}  // namespace

// PRINT ends the page and starts printing, so it goes after the drawing commands and after FORM.
extern "C" OSTREL_API int CPCL_Print(void) {
    return sendLabelCommand({}, "PRINT\r\n");
}

// FORM makes the printer advance to the top of the next form after printing; it has to be sent
// before PRINT.
extern "C" OSTREL_API int CPCL_Form(void) {
    return sendLabelCommand({}, "FORM\r\n");
}

// Opens the page, so it goes before the drawing commands. The checks run in parameter order, each
// with its own code: offset -1 together with height -1 returns -2, not -3.
extern "C" OSTREL_API int CPCL_PageSetup(int offset, int height, int quantity, int pageWidth) {
    // The page header's resolution is fixed at 200 x 200 dots per inch.
    auto checks = {atLeast(offset, 0, -2), atLeast(height, 0, -3), atLeast(quantity, 0, -4), atLeast(pageWidth, 0, -5)};
    // A width of 0 leaves out the PW line. A negative width goes on to the call below, where its
    // check returns -5.
    if (pageWidth == 0) return sendLabelCommand(checks, "! %d 200 200 %d %d\r\n", offset, height, quantity);
    return sendLabelCommand(checks, "! %d 200 200 %d %d\r\nPW %d\r\n", offset, height, quantity, pageWidth);
}

// The rotation is an index from 0 to 3, not degrees. Rotation 1, font 4, size 0 at 30,40 with the
// text Hi gives "VTEXT 4 0 30 40 Hi".
extern "C" OSTREL_API int CPCL_DrawText(int rotation, int font, int size, int x, int y, const char *text) {
    return sendLabelCommand({inRange(rotation, 0, 3), inRange(size, 0, 7), atLeast(x, 0), atLeast(y, 0), present(text)},
                            "%s %d %d %d %d %s\r\n", textKeyword(rotation), font, size, x, y, text);
}

extern "C" OSTREL_API int CPCL_DrawBarcode(int vertical, const char *type, int width, int ratio, int height, int x,
                                           int y, const char *data) {
    return sendLabelCommand(
        {inRange(vertical, 0, 1), inRange(ratio, 0, 30), atLeast(x, 0), atLeast(y, 0), present(type), present(data)},
        "%s %s %d %d %d %d %d %s\r\n", vertical == 1 ? "VBARCODE" : "BARCODE", type, width, ratio, height, x, y, data);
}

// Header, data and ENDQR go out as one text, so data that is too long sends nothing instead of
// leaving the symbol open. Model 2, unit 6, ecc M and data AB at 10,20 give "BARCODE QR 10 20 M 2
// U 6", "MA,AB" and "ENDQR".
extern "C" OSTREL_API int CPCL_Draw2Barcode_QR(int x, int y, int model, int unit, const char *ecc, const char *data) {
    // "A," selects the automatic data mode in front of the data.
    return sendLabelCommand(
        {atLeast(x, 0), atLeast(y, 0), inRange(model, 1, 2), inRange(unit, 1, 6), present(ecc), present(data)},
        "BARCODE QR %d %d M %d U %d\r\n%sA,%s\r\nENDQR\r\n", x, y, model, unit, ecc, data);
}

extern "C" OSTREL_API int CPCL_Draw2Barcode_PDF417(int x, int y, int xd, int yd, int columns, int security,
                                                   const char *data) {
    return sendLabelCommand({atLeast(x, 0), atLeast(y, 0), inRange(xd, 1, 32), inRange(yd, 1, 32),
                             inRange(columns, 1, 30), inRange(security, 1, 8), present(data)},
                            "BARCODE PDF-417 %d %d XD %d YD %d C %d S %d %s\r\nENDPDF\r\n", x, y, xd, yd, columns,
                            security, data);
}

extern "C" OSTREL_API int CPCL_DrawBox(int x0, int y0, int x1, int y1, int lineWidth) {
    return sendLabelCommand({atLeast(x0, 0), atLeast(y0, 0), atLeast(x1, 0), atLeast(y1, 0), atLeast(lineWidth, 0)},
                            "BOX %d %d %d %d %d\r\n", x0, y0, x1, y1, lineWidth);
}

extern "C" OSTREL_API int CPCL_DrawLine(int x0, int y0, int x1, int y1, int lineWidth) {
    return sendLabelCommand({atLeast(x0, 0), atLeast(y0, 0), atLeast(x1, 0), atLeast(y1, 0), atLeast(lineWidth, 0)},
                            "LINE %d %d %d %d %d\r\n", x0, y0, x1, y1, lineWidth);
}

// Takes the same arguments as CPCL_DrawLine but inverts what already lies in the area, so it must
// follow the fields it is meant to affect.
extern "C" OSTREL_API int CPCL_InverseLine(int x0, int y0, int x1, int y1, int lineWidth) {
    return sendLabelCommand({atLeast(x0, 0), atLeast(y0, 0), atLeast(x1, 0), atLeast(y1, 0), atLeast(lineWidth, 0)},
                            "IL %d %d %d %d %d\r\n", x0, y0, x1, y1, lineWidth);
}

extern "C" OSTREL_API int CPCL_SetAlign(int align) {
    return sendLabelCommand({inRange(align, 0, 2)}, "%s\r\n", alignKeyword(align));
}

extern "C" OSTREL_API int CPCL_SetBold(int bold) {
    return sendLabelCommand({inRange(bold, 0, 1)}, "SETBOLD %d\r\n", bold);
}

extern "C" OSTREL_API int CPCL_SetHRI(const char *offsetText) {
    // The null test comes first because strcmp() must not get a null pointer; a null falls through
    // to present() and returns -1. The match is exact, so a lower-case "off" is sent as an offset.
    if (offsetText != nullptr && std::strcmp(offsetText, "OFF") == 0) {
        return sendLabelCommand({}, "BARCODE-TEXT OFF\r\n");
    }
    // Font 24, size 0, then the caller's offset of the text from the bars.
    return sendLabelCommand({present(offsetText)}, "BARCODE-TEXT 24 0 %s\r\n", offsetText);
}

extern "C" OSTREL_API int CPCL_SetInverseText(int inverse) {
    return sendLabelCommand({inRange(inverse, 0, 1)}, "INVERSE-TEXT %d\r\n", inverse);
}

extern "C" OSTREL_API int CPCL_SetPageRoate(int rotate) {
    return sendLabelCommand({inRange(rotate, 0, 1)}, "PR %d\r\n", rotate);
}

extern "C" OSTREL_API int CPCL_SetSpaceing(int spacing) {
    return sendLabelCommand({atLeast(spacing, 0)}, "SETSP %d\r\n", spacing);
}

extern "C" OSTREL_API int CPCL_SetUnderLineText(int underline) {
    return sendLabelCommand({inRange(underline, 0, 2)}, "UT %d\r\n", underline);
}
