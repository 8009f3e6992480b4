// Content on the receipt: text, raw bytes, the print-and-feed, linear and two-dimensional
// barcodes, and the bitmaps stored in the printer's flash memory.
#include <cstring>

#include "device/command.h"
#include "device/log_text.h"
#include "escpos/command_frame.h"
#include "escpos/print_mode.h"
#include "ostrel.h"

using ostrel::logPrinter;
using ostrel::sendBytes;
using ostrel::sendCommandLogged;
using namespace ostrel::escpos;

namespace {

// Bytes of a linear barcode command besides its data: GS w, GS h, GS H and GS k m
// (with its terminating NUL, or its count byte in the second form).
constexpr int kBar1codeOverhead = 13;
// Bytes of a two-dimensional barcode command besides its data: GS Z and ESC Z.
constexpr int kBar2codeOverhead = 10;
// Leaves exactly the overhead free: 12 bytes of GS w, GS h, GS H and GS k m, then one for the NUL
// or the count.
constexpr int kMaxBar1codeData = OSTREL_BUF_SIZE - kBar1codeOverhead;
// GS Z with its type takes 3 bytes, and ESC Z with v, r, k and the two length bytes takes 7.
constexpr int kMaxBar2codeData = OSTREL_BUF_SIZE - kBar2codeOverhead;
// The second linear form carries its data count in one byte.
constexpr int kMaxCountedBar1codeData = 255;

// Here 0 is sent as 0 and prints the buffer without extra lines, unlike the cut command, which
// turns 0 into 3.
constexpr CommandRow kPrintBuffAndFeedLines{
    "POS_Output_PrintBuffAndFeedLines", Logging::Logged,
    {{{0, 0, kNoUpperBound, -1, "lines<0! lines="}}},
    [](const Args &a, unsigned char *out) { return putBytes(out, {ESC, 'd', a[0]}); },
    -1};

// Silent, so a negative n returns -1 without a log line.
constexpr CommandRow kPrintFlashBmp{
    "POS_Output_PrintFlashBmp", Logging::Silent,
    {{{0, 0, kNoUpperBound, -1, nullptr}}},
    [](const Args &a, unsigned char *out) { return putBytes(out, {FS, 'P', a[0]}); },
    -1};

// The two ranges are the two forms of GS k: 0 to 6 end their data with a NUL, 65 to 73 put a count
// in front. Values between them, such as 7 or 64, are refused.
bool isLinearSymbology(int m) {
    return (m >= 0 && m <= 6) || (m >= 65 && m <= 73);
}

// The longest data that symbology m's command form can carry.
int maxLinearData(int m) {
    // Expects an m that isLinearSymbology() accepted. The counted form needs up to 12 + 1 + 255 =
    // 268 bytes of gCmdBuf, so OSTREL_BUF_SIZE must not go below that.
    return m >= 65 ? kMaxCountedBar1codeData : kMaxBar1codeData;
}

// Writes the whole command into gCmdBuf and returns its length; len must already be within
// maxLinearData(m). Three characters give 16 bytes in either form: 12 for the settings and GS k m,
// 3 of data, and one for the count or the NUL. Only the place of that last byte differs.
int buildBar1code(int m, int w, int h, int n, const char *data, int len) {
    int at = putBytes(gCmdBuf, {GS, 'w', w, GS, 'h', h, GS, 'H', n, GS, 'k', m});
    if (m >= 65) gCmdBuf[at++] = static_cast<unsigned char>(len);
    std::memcpy(gCmdBuf + at, data, static_cast<size_t>(len));
    at += len;
    // The copy above takes len bytes without the string's own NUL, so the terminator is added
    // here.
    if (m < 65) gCmdBuf[at++] = 0x00;
    return at;
}

// Checks v and r of the two-dimensional symbology iType; 0 when both are accepted.
int checkBar2codeSize(int iType, int v, int r) {
    // The meaning and range of v and r depend on the type, so each type has its own pair of codes.
    // v is tested first: type 0 with v=0 and r=9 returns -2, not -3.
    switch (iType) {
        case 0:
            if (v < 1 || v > 30) {
                logPrinter("POS_Output_PrintBar2code() iType=0,v is invalid(1 ≤ v ≤ 30)! v=%d", v);
                return -2;
            }
            if (r < 0 || r > 8) {
                logPrinter("POS_Output_PrintBar2code() iType=0,r is invalid(0 ≤ r ≤ 8)! r=%d", r);
                return -3;
            }
            return 0;
        case 1:
            if (v < 0 || v > 144) {
                logPrinter("POS_Output_PrintBar2code() iType=1,v is invalid(0 ≤v ≤ 144)! v=%d", v);
                return -4;
            }
            // Unlike v, r has no 0 here: its lowest accepted value is 8.
            if (r < 8 || r > 144) {
                logPrinter("POS_Output_PrintBar2code() iType=1,r is invalid(8 ≤ r ≤ 144)! r=%d", r);
                return -5;
            }
            return 0;
        case 2:
            // QR versions run from 1 to 40, and 0 is accepted besides them.
            if (v < 0 || v > 40) {
                logPrinter("POS_Output_PrintBar2code() iType=2,v is invalid(0 ≤ v ≤ 40)! v=%d", v);
                return -6;
            }
            // The QR error-correction level is given as the letter L, M, Q or H.
            if (r != 'L' && r != 'M' && r != 'Q' && r != 'H') {
                logPrinter("POS_Output_PrintBar2code() iType=2,r is invalid(76,77,81,72)! r=%d", r);
                return -7;
            }
            return 0;
        default:
            logPrinter("POS_Output_PrintBar2code() iType is invalid(0,1,2 is correct)! iType=%d", iType);
            return -8;
    }
}

}  // namespace

extern "C" OSTREL_API int POS_Output_PrintString(const char *printText) {
    logPrinter("POS_Output_PrintString() begin...");
    if (printText == nullptr || printText[0] == '\0') {
        logPrinter("POS_Output_PrintString() (printText==NULL)||(strlen(printText)==0)!");
        return -1;
    }
    logPrinter("POS_Output_PrintString() ready Kvex_serial_write(),printText=%s", printText);
    int len = static_cast<int>(std::strlen(printText));
    int ret = sendBytes(printText, len);
    if (ret != len) {
        logPrinter("POS_Output_PrintString() Kvex_serial_write() fail! ret=%d,len=%d", ret, len);
        return -3;
    }
    printMode().lineOpen = printText[len - 1] != '\n';
    logPrinter("POS_Output_PrintString() Kvex_serial_write() Success!");
    return 0;
}

// The size is given by the caller, so zero bytes and whole binary commands pass through unchanged.
extern "C" OSTREL_API int POS_Output_PrintData(const unsigned char *printByte, int printByteSize) {
    logPrinter("POS_Output_PrintData() begin...");
    if (printByte == nullptr) {
        logPrinter("POS_Output_PrintData() (printByte==NULL)!");
        return -1;
    }
    // Must come before the log line below, which reads printByte[0].
    if (printByteSize <= 0) {
        logPrinter("POS_Output_PrintData() printByteSize<=0! printByteSize=%d", printByteSize);
        return -2;
    }
    logPrinter("POS_Output_PrintData() ready Kvex_serial_write(),printByte[0]=%02x", printByte[0]);
    int ret = sendBytes(printByte, printByteSize);
    if (ret != printByteSize) {
        logPrinter("POS_Output_PrintData() Kvex_serial_write() fail! ret=%d,printByteSize=%d", ret, printByteSize);
        return -3;
    }
    logPrinter("POS_Output_PrintData() Kvex_serial_write() Success!");
    return 0;
}

extern "C" OSTREL_API int POS_Output_PrintBuffAndFeedLines(int lines) {
    return runCommand(kPrintBuffAndFeedLines, {lines});
}

// Sets width, height and text position and prints the barcode in one command, so these settings go
// out with each call. The checks run in the order n, null text, m, length, and the first that
// fails decides the code.
extern "C" OSTREL_API int POS_Output_PrintBar1code(int m, int w, int h, int n, const char *hriTextStr) {
    logPrinter("POS_Output_PrintBar1code() begin...");
    if (n < 0 || n > 3) {
        logPrinter("POS_Output_PrintBar1code() n is invalid! n=%d", n);
        return -1;
    }
    // Has to precede the next log line, which prints the text with %s.
    if (hriTextStr == nullptr) {
        logPrinter("POS_Output_PrintBar1code() (hriTextStr==NULL)!");
        return -4;
    }
    logPrinter("POS_Output_PrintBar1code() m=%d,w=%d,h=%d,n=%d,hriTextStr=%s", m, w, h, n, hriTextStr);
    if (!isLinearSymbology(m)) {
        logPrinter("POS_Output_PrintBar1code() m is invalid(0-6,65-73)! m=%d", m);
        return -2;
    }
    size_t len = std::strlen(hriTextStr);
    // Compared as size_t, before the length is narrowed to int for the builder. With m=73, 255
    // characters pass and 256 return -4.
    if (len > static_cast<size_t>(maxLinearData(m))) {
        logPrinter("POS_Output_PrintBar1code() hriTextStr is too long(max %d)! m=%d,len=%zu", maxLinearData(m), m, len);
        return -4;
    }
    int cmdLen = buildBar1code(m, w, h, n, hriTextStr, static_cast<int>(len));
    return sendCommandLogged("POS_Output_PrintBar1code", cmdLen) ? 0 : -3;
}

// Checks the data, then type with v and r, then k, then the length; gCmdBuf is written only when
// all have passed.
extern "C" OSTREL_API int POS_Output_PrintBar2code(int iType, int v, int r, int k, const char *dataStr) {
    logPrinter("POS_Output_PrintBar2code() begin...");
    if (dataStr == nullptr || dataStr[0] == '\0') {
        logPrinter("POS_Output_PrintBar2code() dataStr is NULL or strlen(dataStr)==0!");
        return -1;
    }
    // checkBar2codeSize() has already logged the reason, so its code is returned as it is.
    if (int failed = checkBar2codeSize(iType, v, r); failed != 0) return failed;
    if (k < 1 || k > 6) {
        logPrinter("POS_Output_PrintBar2code() k is invalid(1 ≤ v ≤ 6)! k=%d", k);
        return -9;
    }
    logPrinter("POS_Output_PrintBar2code() iType=%d,v=%d,r=%d,dataStr=%s", iType, v, r, dataStr);
    size_t len = std::strlen(dataStr);
    logPrinter("POS_Output_PrintBar2code() dataBytesLength=%zu,dataBytes=%s", len, dataStr);
    // Keeps the ten command bytes and the data together within gCmdBuf.
    if (len > static_cast<size_t>(kMaxBar2codeData)) {
        logPrinter("POS_Output_PrintBar2code() dataStr is too long(max %d)! dataBytesLength=%zu", kMaxBar2codeData, len);
        return -10;
    }
    int dataLen = static_cast<int>(len);
    // The data length goes low byte first: 300 characters give 44 and 1, as 256 + 44 = 300. The
    // printer reads that many bytes, so no NUL follows the data.
    int at = putBytes(gCmdBuf, {GS, 'Z', iType, ESC, 'Z', v, r, k, dataLen % 256, dataLen / 256});
    std::memcpy(gCmdBuf + at, dataStr, len);
    // at is 10 here, so 300 characters make a command of 310 bytes.
    return sendCommandLogged("POS_Output_PrintBar2code", at + dataLen) ? 0 : -2;
}

extern "C" OSTREL_API int POS_Output_PrintFlashBmp(int n) {
    return runCommand(kPrintFlashBmp, {n});
}
