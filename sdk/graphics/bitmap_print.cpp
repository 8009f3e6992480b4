// Receipt bitmap commands: a column bit image prepared by the caller, and a BMP file
// printed through the raster frame.
#include <cstring>

#include "device/command.h"
#include "device/log_text.h"
#include "graphics/picture_rows.h"
#include "ostrel.h"

using ostrel::logPrinter;

namespace {

constexpr unsigned char kBitImageHead[] = {0x1B, 0x2A};
// The two head bytes are followed by m and the low and high byte of n, so the data starts at
// offset 5.
constexpr int kBitImageHeadSize = static_cast<int>(sizeof kBitImageHead) + 3;
// The whole command must fit the shared command buffer.
constexpr int kMaxBitImageData = OSTREL_BUF_SIZE - kBitImageHeadSize;

bool isBitImageMode(int m) { return m == 0 || m == 1 || m == 32 || m == 33; }

// Clearing the pointer after the free makes a repeated call harmless, since free accepts null. The
// published record is reset with it so that it does not keep the freed address.
void releasePicture() {
    std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    ostrel::picture::notePublished(nullptr, 0);
}

}  // namespace

extern "C" {

// Code -2 covers a bad n, len or data as well as a failed send; only the log tells them apart.
OSTREL_API int POS_Output_PrintBitGraph(int m, int n, const unsigned char *data, int len) {
    logPrinter("POS_Output_PrintBitGraph() begin...");
    if (!isBitImageMode(m)) {
        logPrinter("POS_Output_PrintBitGraph() m is invalid(0,1,32,33)! m=%d", m);
        return -1;
    }
    if (n < 0) {
        logPrinter("POS_Output_PrintBitGraph() n<0! n=%d", n);
        return -2;
    }
    if (len < 0 || len > kMaxBitImageData) {
        logPrinter("POS_Output_PrintBitGraph() len is invalid(0-%d)! len=%d", kMaxBitImageData, len);
        return -2;
    }
    // Null data is accepted when len is 0, and then the five header bytes go out alone.
    if (data == nullptr && len > 0) {
        logPrinter("POS_Output_PrintBitGraph() (data==NULL)! len=%d", len);
        return -2;
    }
    std::memcpy(gCmdBuf, kBitImageHead, sizeof kBitImageHead);
    gCmdBuf[2] = static_cast<unsigned char>(m);
    // The low byte of n goes first: 384 becomes 0x80, 0x01.
    gCmdBuf[3] = static_cast<unsigned char>(n % 256);
    gCmdBuf[4] = static_cast<unsigned char>(n / 256 % 256);
    // memcpy must not be given a null pointer even for zero bytes, hence the test.
    if (len > 0) std::memcpy(gCmdBuf + kBitImageHeadSize, data, static_cast<std::size_t>(len));
    return ostrel::sendCommandLogged("POS_Output_PrintBitGraph", len + kBitImageHeadSize) ? 0 : -2;
}

OSTREL_API int POS_Output_PrintBmpDirect(const char *imagePath) {
    // Passing null to %s is undefined, so the log gets a substitute while InitBmpFile still
    // receives the caller's pointer.
    const char *shownPath = imagePath != nullptr ? imagePath : "(null)";
    logPrinter("POS_Output_PrintBmpDirect() imagePath=%s", shownPath);
    int ret = InitBmpFile(imagePath);
    if (ret != 0) {
        releasePicture();
        logPrinter("POS_Output_PrintBmpDirect() InitBmpFile() fail! ret=%d,imagePath=%s", ret, shownPath);
        return -1;
    }
    unsigned char *frameBytes = nullptr;
    int bufLen = MakeCmdBuffer(&frameBytes);
    // The frame is handed to its holder before the length check, so the early return passes
    // through the holder's destructor too.
    ostrel::picture::Block frame(frameBytes);
    if (bufLen <= 0) {
        releasePicture();
        logPrinter("POS_Output_PrintBmpDirect() MakeCmdBuffer() fail! bufLen=%d", bufLen);
        return -2;
    }
    int sent = ostrel::sendBytes(frame.get(), bufLen);
    // The picture is released before the send result is examined, which covers both outcomes; the
    // failure log needs only the two counts.
    releasePicture();
    if (sent != bufLen) {
        logPrinter("POS_Output_PrintBmpDirect() Kvex_serial_write() fail! ret=%d,bufLen=%d", sent, bufLen);
        return -3;
    }
    logPrinter("POS_Output_PrintBmpDirect() Kvex_serial_write() Success! ");
    return 0;
}

}  // extern "C"
