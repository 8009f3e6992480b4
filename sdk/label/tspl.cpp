// TSPL command builders: one comma-separated command line per call, sent at once, and the
// printer's status query. Page sizes are in millimetres, positions and sizes in dots.
#include <climits>
#include <cstring>

#include "device/command.h"
#include "label/label_command.h"
#include "ostrel.h"

using ostrel::label::atLeast;
using ostrel::label::inRange;
using ostrel::label::oneOf;
using ostrel::label::present;
using ostrel::label::rightAngle;
using ostrel::label::sendLabelCommand;

namespace {

// The printer's two built-in 24-dot fonts.
const char *fontName(int font) {
    // Any font other than 1 gives the second name, even one out of range; the check in
    // TSPL_PrintText then refuses that call.
    return font == 1 ? "TST24.BF2" : "TSS24.BF2";
}

// Selects which of three command texts TSPL_SetPrinter builds from a table row.
enum class SettingForm {
    Number,  // "<keyword> <value>"
    OnOff,   // "SET <keyword> ON|OFF"
    Fixed,   // "<keyword>", the value is ignored
};

struct PrinterSetting {
    const char *keyword;
    SettingForm form;
    // Both bounds are inclusive. Fixed rows span the whole int range, so their ignored value can
    // never be refused.
    int min;
    int max;
};

// TSPL_SetPrinter's settings 1 to 14, in order.
constexpr PrinterSetting kPrinterSettings[] = {
    {"DIRECTION", SettingForm::Number, 0, 1},
    {"FEED", SettingForm::Number, 0, 1000},
    {"REPRINT", SettingForm::OnOff, 0, 1},
    {"SPEED", SettingForm::Number, 0, INT_MAX},
    {"DENSITY", SettingForm::Number, 0, 15},
    {"SHIFT", SettingForm::Number, -203, 203},
    {"OFFSET", SettingForm::Number, -203, 203},
    {"FORMFEED", SettingForm::Fixed, INT_MIN, INT_MAX},
    {"HOME", SettingForm::Fixed, INT_MIN, INT_MAX},
    {"PRINTKEY", SettingForm::OnOff, 0, 1},
    {"KEY1", SettingForm::OnOff, 0, 1},
    {"KEY2", SettingForm::OnOff, 0, 1},
    {"TEAR", SettingForm::OnOff, 0, 1},
    {"PEEL", SettingForm::OnOff, 0, 1},
};
// Upper limit for the setting number, taken from the table so that the two stay in step. A new row
// belongs at the end: one inserted earlier would renumber the settings that callers already use.
constexpr int kSettingCount = static_cast<int>(sizeof kPrinterSettings / sizeof kPrinterSettings[0]);

// The code pages the printer knows; any other is replaced by 437.
constexpr int kCodePages[] = {437, 850, 852, 860, 863, 865, 1250, 1252, 1253, 1254};
constexpr int kDefaultCodePage = 437;

// The keyboard countries the printer knows, by telephone country number; any other is 1.
constexpr int kCountries[] = {2, 3, 33, 34, 39, 42, 44, 45, 46, 47, 49, 61};
// Not in kCountries itself, yet asking for 1 still gives 1, through the fallback.
constexpr int kDefaultCountry = 1;

// N is deduced from the array, so a list can grow without a separate count. With the code pages,
// 1252 is found and returned, while 1251 is not listed and gives 437.
template <std::size_t N>
int knownOr(const int (&known)[N], int value, int fallback) {
    for (int candidate : known) {
        if (candidate == value) return value;
    }
    return fallback;
}

// Real-time status request of the label printer: ESC ! ?
constexpr unsigned char kStatusRequest[] = {0x1B, 0x21, 0x3F};
// The whole status byte is compared with this, so a single set bit is enough to report a fault.
constexpr unsigned char kNoFault = 0x00;

}  // namespace

// Clears the printer's image buffer; TSPL wants it after SIZE and before the label's drawing
// commands.
extern "C" OSTREL_API int TSPL_CLS(void) {
    return sendLabelCommand({}, "CLS\r\n");
}

extern "C" OSTREL_API int TSPL_PageSetup(int width, int height) {
    return sendLabelCommand({atLeast(width, 0), atLeast(height, 0)}, "SIZE %d mm,%d mm\r\n", width, height);
}

// Whole millimetres only. In TSPL a gap and offset of 0 stand for continuous paper.
extern "C" OSTREL_API int TSPL_SetGAP(int gap, int offset) {
    return sendLabelCommand({atLeast(gap, 0), atLeast(offset, 0)}, "GAP %dmm,%dmm\r\n", gap, offset);
}

extern "C" OSTREL_API int TSPL_SetBline(int markHeight, int extra) {
    return sendLabelCommand({inRange(markHeight, 0, 203), atLeast(extra, 0)}, "BLINE %dmm,%dmm\r\n", markHeight,
                            extra);
}

// Moves the origin that later drawing coordinates are measured from.
extern "C" OSTREL_API int TSPL_SetLabelReference(int x, int y) {
    return sendLabelCommand({atLeast(x, 0), atLeast(y, 0)}, "REFERENCE %d,%d\r\n", x, y);
}

// A line is a filled bar given by corner and size, not by two end points: 200 wide and 3 high is a
// horizontal line.
extern "C" OSTREL_API int TSPL_DrawLine(int x, int y, int width, int height) {
    return sendLabelCommand({atLeast(x, 0), atLeast(y, 0), atLeast(width, 0), atLeast(height, 0)},
                            "BAR %d,%d,%d,%d\r\n", x, y, width, height);
}

// Unlike TSPL_DrawLine, this takes two opposite corners, so x1 and y1 are positions and not sizes.
extern "C" OSTREL_API int TSPL_DrawBorder(int x0, int y0, int x1, int y1, int thickness) {
    return sendLabelCommand({atLeast(x0, 0), atLeast(y0, 0), atLeast(x1, 0), atLeast(y1, 0), atLeast(thickness, 0)},
                            "BOX %d,%d,%d,%d,%d\r\n", x0, y0, x1, y1, thickness);
}

extern "C" OSTREL_API int TSPL_DrawCircle(int x, int y, int diameter, int thickness) {
    return sendLabelCommand({atLeast(x, 0), atLeast(y, 0), atLeast(diameter, 0), atLeast(thickness, 0)},
                            "CIRCLE %d,%d,%d,%d\r\n", x, y, diameter, thickness);
}

// Inverts what is already in the image buffer, so it must follow the fields it covers.
extern "C" OSTREL_API int TSPL_ReverseArea(int x, int y, int width, int height) {
    return sendLabelCommand({atLeast(x, 0), atLeast(y, 0), atLeast(width, 0), atLeast(height, 0)},
                            "REVERSE %d,%d,%d,%d\r\n", x, y, width, height);
}

extern "C" OSTREL_API int TSPL_EraseArea(int x, int y, int width, int height) {
    return sendLabelCommand({atLeast(x, 0), atLeast(y, 0), atLeast(width, 0), atLeast(height, 0)},
                            "ERASE %d,%d,%d,%d\r\n", x, y, width, height);
}

// x and y share the code -2, while a null text returns the default -1. Font 1, rotation 90, scale
// 2 by 2 at 10,20 with the text Hi gives TEXT 10,20,"TST24.BF2",90,2,2,"Hi".
extern "C" OSTREL_API int TSPL_PrintText(int x, int y, int font, int rotation, int xMul, int yMul, const char *text) {
    return sendLabelCommand({atLeast(x, 0, -2), atLeast(y, 0, -2), inRange(font, 0, 1, -3), rightAngle(rotation, -4),
                             inRange(xMul, 1, 4, -5), inRange(yMul, 1, 4, -6), present(text)},
                            "TEXT %d,%d,\"%s\",%d,%d,%d,\"%s\"\r\n", x, y, fontName(font), rotation, xMul, yMul, text);
}

// The rotation is in degrees, unlike the 0 to 3 index of CPCL_DrawText; 45 is refused. Narrow and
// wide are checked separately, not against each other.
extern "C" OSTREL_API int TSPL_PrintBarCode(int x, int y, const char *type, int height, int readable, int rotation,
                                            int narrow, int wide, const char *data) {
    return sendLabelCommand({atLeast(x, 0), atLeast(y, 0), atLeast(height, 0), inRange(readable, 0, 1),
                             rightAngle(rotation), inRange(narrow, 1, 3), inRange(wide, 1, 7), present(type),
                             present(data)},
                            "BARCODE %d,%d,\"%s\",%d,%d,%d,%d,%d,\"%s\"\r\n", x, y, type, height, readable, rotation,
                            narrow, wide, data);
}

// The unnamed third parameter is accepted but has no effect on the command.
extern "C" OSTREL_API int TSPL_PrintBarCode2D(int x, int y, int, const char *ecc, int cellWidth, int rotation,
                                              const char *data) {
    // "A" selects the automatic data mode.
    return sendLabelCommand(
        {atLeast(x, 0), atLeast(y, 0), atLeast(cellWidth, 0), rightAngle(rotation), present(ecc), present(data)},
        "QRCODE %d,%d,%s,%d,A,%d,\"%s\"\r\n", x, y, ecc, cellWidth, rotation, data);
}

// Each of the sets is printed with the given copies, so 2 and 3 give six labels.
extern "C" OSTREL_API int TSPL_Print(int sets, int copies) {
    return sendLabelCommand({atLeast(sets, 0), atLeast(copies, 0)}, "PRINT %d,%d\r\n", sets, copies);
}

extern "C" OSTREL_API int TSPL_SetPaperbackOrPaperFeed(int backfeed, int distance) {
    auto checks = {inRange(backfeed, 0, 1), atLeast(distance, 0)};
    // Only the backfeed command carries the distance. With backfeed 0 it is left out, but a
    // negative one is still refused. A backfeed of 2 reaches the FORMFEED call and fails its check
    // there.
    if (backfeed == 1) return sendLabelCommand(checks, "BACKFEED %d\r\n", distance);
    return sendLabelCommand(checks, "FORMFEED\r\n");
}

extern "C" OSTREL_API int TSPL_SetPrinter(int setting, int value) {
    // This test cannot join the checks below, because the table is indexed before
    // sendLabelCommand() runs them.
    if (setting < 1 || setting > kSettingCount) return -1;
    // Settings count from 1 and rows from 0: setting 5 is row 4, so a value of 8 sends "DENSITY
    // 8".
    const PrinterSetting &row = kPrinterSettings[setting - 1];
    auto checks = {inRange(value, row.min, row.max)};
    switch (row.form) {
        case SettingForm::Number:
            return sendLabelCommand(checks, "%s %d\r\n", row.keyword, value);
        case SettingForm::OnOff:
            // A value of 2 would select OFF here, but the row's range of 0 to 1 refuses it before
            // anything is sent. Setting 10 with value 1 sends "SET PRINTKEY ON".
            return sendLabelCommand(checks, "SET %s %s\r\n", row.keyword, value == 1 ? "ON" : "OFF");
        case SettingForm::Fixed:
            break;
    }
    return sendLabelCommand(checks, "%s\r\n", row.keyword);
}

// Only a negative page is refused. An unknown one such as 1251 sends 437 and still returns 0, so
// the caller is not told of the replacement.
extern "C" OSTREL_API int TSPL_SelectGodePage(int codePage) {
    return sendLabelCommand({atLeast(codePage, 0)}, "CODEPAGE %d\r\n", knownOr(kCodePages, codePage, kDefaultCodePage));
}

// The number is padded to three digits: 44 is sent as 044, and the unlisted 7 becomes 001.
extern "C" OSTREL_API int TSPL_SelectCountry(int country) {
    return sendLabelCommand({atLeast(country, 0)}, "COUNTRY %03d\r\n", knownOr(kCountries, country, kDefaultCountry));
}

// SOUND carries the level and interval, and BEEP follows in the same text without arguments.
extern "C" OSTREL_API int TSPL_Beep(int level, int interval) {
    return sendLabelCommand({inRange(level, 1, 9), inRange(interval, 1, 4095)}, "SOUND %d,%d\r\nBEEP\r\n", level,
                            interval);
}

extern "C" OSTREL_API int TSPL_OpenCashBox(int t1, int t2) {
    return sendLabelCommand({}, "CASHDRAWER 0,%d,%d\r\n", t1, t2);
}

// Sends the query only: 0 means that it was written, and the reply is not read here.
extern "C" OSTREL_API int TSPL_GetPrinterName(void) {
    return sendLabelCommand({}, "~!T\r\n");
}

extern "C" OSTREL_API int TSPL_PrintSelfTestTSP(void) {
    return sendLabelCommand({}, "SELFTEST\r\n");
}

// Works through the shared gCmdBuf and gRcvBuf, overwriting what they held, because a reply is
// needed as well. A failed write, a missing reply and a reported fault all return -3, so the
// caller cannot tell them apart.
extern "C" OSTREL_API int TSPL_GetPrinterStatus(void) {
    std::memcpy(gCmdBuf, kStatusRequest, sizeof kStatusRequest);
    int len = static_cast<int>(sizeof kStatusRequest);
    if (ostrel::sendCommand(len) != len) return -3;
    if (ostrel::readReply(1) != 1) return -3;
    // Looked at only after readReply() has confirmed one byte; before that the buffer could still
    // hold an older reply.
    return gRcvBuf[0] == kNoFault ? 0 : -3;
}

extern "C" OSTREL_API void TSPL_DrawBitmap(void) {}
