// Printer control commands: cutting, feeding, reset, margin, alignment, character modes,
// the drawer pulse and the print orientations. Each command is one row of the table.
#include "escpos/command_frame.h"
#include "escpos/print_mode.h"
#include "ostrel.h"

namespace ostrel::escpos {
namespace {

// Mode byte of ESC !: font B is bit 0, so font A (isFont 1) leaves it clear.
int singleByteMode(const Args &a) {
    // The bits do not follow the argument order: double height (a[3]) is bit 4 and double width
    // (a[2]) is bit 5. Font A with bold, double width and underline gives 0x08 + 0x20 + 0x80 =
    // 0xA8.
    return (a[0] == 0 ? 0x01 : 0) | (a[1] == 1 ? 0x08 : 0) | (a[3] == 1 ? 0x10 : 0) | (a[2] == 1 ? 0x20 : 0) |
           (a[4] == 1 ? 0x80 : 0);
}

// Mode byte of FS !.
int twoByteMode(const Args &a) {
    // The bit positions differ from those of ESC ! except for double underline's neighbour, bit 7:
    // here double width is bit 2 and double height bit 3. Double width with underline gives 0x04 +
    // 0x80 = 0x84.
    return (a[0] == 1 ? 0x04 : 0) | (a[1] == 1 ? 0x08 : 0) | (a[2] == 1 ? 0x80 : 0);
}

// The feed goes out before the cut, in the same send. With m=1 and n=0 the bytes are 1B 64 03 1D
// 56 01. A bad m is reported before a bad n, so m=2 with n=-1 returns -1.
constexpr CommandRow kCutPaper{
    "POS_Control_CutPaper", Logging::Logged,
    {{{0, 0, 1, -1, "m is invalid(0,1)! m="}, {1, 0, kNoUpperBound, -2, "n<0! n="}}},
    // A feed of 0 lines would cut through the last printed line, so 0 feeds 3.
    [](const Args &a, unsigned char *out) { return putBytes(out, {ESC, 'd', a[1] == 0 ? 3 : a[1], GS, 'V', a[0]}); },
    -1};

// ESC J counts in the printer's fine vertical steps, unlike the ESC d of the cut row, which counts
// whole lines. An argument of 24 gives 1B 4A 18.
constexpr CommandRow kFeedLines{
    "POS_Control_FeedLines", Logging::Logged,
    {{{0, 0, kNoUpperBound, -1, "lineDots<0! lineDots="}}},
    [](const Args &a, unsigned char *out) { return putBytes(out, {ESC, 'J', a[0]}); },
    -1};

// With no checks listed, the first entry has code 0 and every call goes straight to the builder.
// ESC @ puts the printer's modes back to their defaults, so alignment, font and margin have to be
// sent again after it.
constexpr CommandRow kReSet{
    "POS_Control_ReSet", Logging::Logged, {},
    [](const Args &, unsigned char *out) { return putBytes(out, {ESC, '@'}); },
    -1};

// The margin is sent as two bytes, low byte first: 600 is 2 * 256 + 88, so the command is 1D 4C 58
// 02.
constexpr CommandRow kSetPrintPosition{
    "POS_Control_SetPrintPosition", Logging::Logged,
    {{{0, 0, kNoUpperBound, -1, "pos<0! pos="}}},
    [](const Args &a, unsigned char *out) { return putBytes(out, {GS, 'L', a[0] % 256, a[0] / 256}); },
    -1};

// The values are those of ESC a itself: 0 left, 1 centre, 2 right.
constexpr CommandRow kAlignType{
    "POS_Control_AlignType", Logging::Logged,
    {{{0, 0, 2, -1, "align is invalid(0,1,2)! align="}}},
    [](const Args &a, unsigned char *out) { return putBytes(out, {ESC, 'a', a[0]}); },
    -1};

// Five checks fill the array, so the loop over them ends at the array's end and not at a zero
// code. They share -1, which leaves -2 for a failed send. The mode byte sets all five attributes
// together, so an attribute passed as 0 is switched off, not left as it was.
constexpr CommandRow kSetPrintFontE{
    "POS_Control_SetPrintFontE", Logging::Logged,
    {{{0, 0, 1, -1, "isFont is invalid(0,1)! isFont="},
      {1, 0, 1, -1, "isBold is invalid(0,1)! isBold="},
      {2, 0, 1, -1, "isDoubleWidth is invalid(0,1)! isDoubleWidth="},
      {3, 0, 1, -1, "isDoubleHeight is invalid(0,1)! isDoubleHeight="},
      {4, 0, 1, -1, "isUnderLine is invalid(0,1)! isUnderLine="}}},
    [](const Args &a, unsigned char *out) { return putBytes(out, {ESC, '!', singleByteMode(a)}); },
    -2};

// Argument 0 is double width here, while in the row above it is the font, so the two builders
// cannot be exchanged. FS ! has its own mode byte, apart from the one ESC ! sets.
constexpr CommandRow kSetPrintFontC{
    "POS_Control_SetPrintFontC", Logging::Logged,
    {{{0, 0, 1, -1, "isDoubleWidth is invalid(0,1)! isDoubleWidth="},
      {1, 0, 1, -1, "isDoubleHeight is invalid(0,1)! isDoubleHeight="},
      {2, 0, 1, -1, "isUnderLine is invalid(0,1)! isUnderLine="}}},
    [](const Args &a, unsigned char *out) { return putBytes(out, {FS, '!', twoByteMode(a)}); },
    -2};

// The pulse times go out as given, with no conversion from milliseconds: m=0, t1=25, t2=250 gives
// 1B 70 00 19 FA.
constexpr CommandRow kCashDraw{
    "POS_Control_CashDraw", Logging::Logged,
    {{{0, 0, 1, -1, "m is invalid(0,1)! m="},
      {1, 0, kNoUpperBound, -2, "t1<0! t1="},
      {2, 0, kNoUpperBound, -3, "t2<0! t2="}}},
    [](const Args &a, unsigned char *out) { return putBytes(out, {ESC, 'p', a[0], a[1], a[2]}); },
    -1};

// The mode stays on after a call with 1 until it is switched off, by a call with 0 or a reset.
constexpr CommandRow kOppositeColor{
    "POS_Control_OppositeColor", Logging::Logged,
    {{{0, 0, 1, -1, "n is invalid(0,1)! n="}}},
    [](const Args &a, unsigned char *out) { return putBytes(out, {GS, 'B', a[0]}); },
    -1};

// The null failure text is allowed only because the row is silent; making it Logged needs a text
// for the check.
constexpr CommandRow kSetRotaryPrint{
    "POS_Control_SetRotaryPrint", Logging::Silent,
    {{{0, 0, kNoUpperBound, -1, nullptr}}},
    [](const Args &a, unsigned char *out) { return putBytes(out, {ESC, 'V', a[0]}); },
    -1};

constexpr CommandRow kSetInvertedPrint{
    "POS_Control_SetInvertedPrint", Logging::Silent,
    {{{0, 0, kNoUpperBound, -1, nullptr}}},
    [](const Args &a, unsigned char *out) { return putBytes(out, {ESC, '{', a[0]}); },
    -1};

// 02 00 is the length of what follows, low byte first: the last two bytes. It must change if
// parameters are added.
constexpr CommandRow kPrintTestpage{
    "POS_Control_PrintTestpage", Logging::Silent, {},
    [](const Args &, unsigned char *out) { return putBytes(out, {GS, '(', 'A', 0x02, 0x00, 0x00, 0x02}); },
    -1};

// Only negative values are refused. A spacing of 30 gives 1B 33 1E.
constexpr CommandRow kSetLineSpace{
    "POS_Control_SetLineSpace", Logging::Silent,
    {{{0, 0, kNoUpperBound, -1, nullptr}}},
    [](const Args &a, unsigned char *out) { return putBytes(out, {ESC, '3', a[0]}); },
    -1};

// A lone form feed, with no ESC or GS in front, so the command is one byte long.
constexpr CommandRow kBlackMark{
    "POS_Control_BlackMark", Logging::Silent, {},
    [](const Args &, unsigned char *out) { return putBytes(out, {0x0C}); },
    -1};

}  // namespace
}  // namespace ostrel::escpos

using ostrel::escpos::runCommand;

// The position in the braces is the index the row's checks and builder use: m is a[0], n is a[1].
// Entries of Args that are not given are 0.
extern "C" OSTREL_API int POS_Control_CutPaper(int m, int n) {
    return runCommand(ostrel::escpos::kCutPaper, {m, n});
}

extern "C" OSTREL_API int POS_Control_FeedLines(int lineDots) {
    return runCommand(ostrel::escpos::kFeedLines, {lineDots});
}

extern "C" OSTREL_API int POS_Control_ReSet(void) {
    const int result = runCommand(ostrel::escpos::kReSet, {});
    // ESC @ clears the print buffer and the modes.
    if (result == 0) ostrel::escpos::printMode() = {};
    return result;
}

extern "C" OSTREL_API int POS_Control_SetPrintPosition(int pos) {
    return runCommand(ostrel::escpos::kSetPrintPosition, {pos});
}

extern "C" OSTREL_API int POS_Control_AlignType(int align) {
    const int result = runCommand(ostrel::escpos::kAlignType, {align});
    if (result == 0) ostrel::escpos::printMode().align = align;
    return result;
}

extern "C" OSTREL_API int POS_Control_SetPrintFontE(int isFont, int isBold, int isDoubleWidth, int isDoubleHeight,
                                                    int isUnderLine) {
    const int result =
        runCommand(ostrel::escpos::kSetPrintFontE, {isFont, isBold, isDoubleWidth, isDoubleHeight, isUnderLine});
    if (result == 0) {
        ostrel::escpos::PrintMode &mode = ostrel::escpos::printMode();
        mode.fontB = isFont == 0;
        mode.doubleWidth = isDoubleWidth == 1;
        mode.doubleHeight = isDoubleHeight == 1;
    }
    return result;
}

extern "C" OSTREL_API int POS_Control_SetPrintFontC(int isDoubleWidth, int isDoubleHeight, int isUnderLine) {
    return runCommand(ostrel::escpos::kSetPrintFontC, {isDoubleWidth, isDoubleHeight, isUnderLine});
}

extern "C" OSTREL_API int POS_Control_CashDraw(int m, int t1, int t2) {
    return runCommand(ostrel::escpos::kCashDraw, {m, t1, t2});
}

extern "C" OSTREL_API int POS_Control_OppositeColor(int n) {
    return runCommand(ostrel::escpos::kOppositeColor, {n});
}

extern "C" OSTREL_API int POS_Control_SetRotaryPrint(int n) {
    return runCommand(ostrel::escpos::kSetRotaryPrint, {n});
}

extern "C" OSTREL_API int POS_Control_SetInvertedPrint(int n) {
    return runCommand(ostrel::escpos::kSetInvertedPrint, {n});
}

extern "C" OSTREL_API int POS_Control_PrintTestpage(void) {
    return runCommand(ostrel::escpos::kPrintTestpage, {});
}

extern "C" OSTREL_API int POS_Control_SetLineSpace(int n) {
    return runCommand(ostrel::escpos::kSetLineSpace, {n});
}

extern "C" OSTREL_API int POS_Control_BlackMark(void) {
    return runCommand(ostrel::escpos::kBlackMark, {});
}
