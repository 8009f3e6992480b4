// USB transport: the printer's byte stream over its bulk OUT (commands) and bulk IN
// (replies) endpoints, over the system's USB printer backend.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "device/log_text.h"
#include "device/os_backend.h"
#include "device/transport_frame.h"
#include "ostrel.h"

using ostrel::kBlockSize;
using ostrel::kUsbPrinter;
using ostrel::logPrinter;
using ostrel::PortLock;
using ostrel::TransferEnd;
using ostrel::UsbTransfer;

extern "C" {
OSTREL_API libusb_context *gCtx = nullptr;
OSTREL_API libusb_device_handle *gDev_handle = nullptr;
OSTREL_API UsbControl usbctrl = {0, 0, 0, 0, 0};
}

namespace {

// A printer that sends nothing must not hold the caller for ever: the read gives up
// after this long, about as long as the serial read's five one-second attempts.
constexpr auto kReadBound = std::chrono::milliseconds(5000);
// The dispatch's own time-out for a block; it also stands for a negative one, which the
// system would otherwise take as "no limit".
constexpr int kDispatchWriteTimeoutMs = 10;

// "ret=<code>," in the failure lines of a backend whose transfers have codes of their
// own, nothing in the others'.
class CodeText {
public:
    explicit CodeText(int code) {
        if (kUsbPrinter.linesCarryCode) std::snprintf(text_, sizeof text_, "ret=%d,", code);
    }
    const char *c_str() const { return text_; }

private:
    char text_[24] = {0};
};

// Repeats bulk IN transfers into block until one brings at least one byte (whatever its
// value: a single 0x00 is a valid status reply), one fails, or the read bound passes.
UsbTransfer receiveReply(unsigned char *block) {
    const ostrel::Deadline deadline = ostrel::deadlineIn(kReadBound);
    for (;;) {
        if (ostrel::msLeft(deadline) <= 0) return {TransferEnd::TimedOut, 0, 0};
        const UsbTransfer got = kUsbPrinter.read(block, kBlockSize, deadline);
        if (got.moved > 0 && got.end != TransferEnd::Failed) return {TransferEnd::Done, got.code, got.moved};
        if (got.end == TransferEnd::Failed) return got;
    }
}

}  // namespace

extern "C" OSTREL_API int Kvex_usb_open(void) {
    logPrinter("Kvex_usb_open() begin...");
    PortLock lock;
    const int ret = kUsbPrinter.open();
    if (ret != 0) return ret;
    logPrinter("Kvex_usb_open() finished.");
    return 0;
}

extern "C" OSTREL_API int Kvex_usb_close(void) {
    logPrinter("Kvex_usb_close() begin...");
    if (gDev_handle != nullptr && kUsbPrinter.close() != 0) return -1;
    logPrinter("Kvex_usb_close() finished.");
    return 0;
}

extern "C" OSTREL_API int Kvex_usb_write(const unsigned char *data, int len, int timeoutMs) {
    int result = 0;
    if (!ostrel::bytesToWrite("Kvex_usb_write", len, result)) return result;

    PortLock lock;
    const ostrel::WriteBlocks blocks = ostrel::blocksLogged("Kvex_usb_write", len);
    std::printf("divInt:%d,pBufLen:%d,WRITEBYTEMAX:%d,modInt:%d\n", blocks.full, len, WRITEBYTEMAX, blocks.rest);
    std::fflush(stdout);

    const int blockTimeoutMs = timeoutMs < 0 ? kDispatchWriteTimeoutMs : timeoutMs;
    const char *call = kUsbPrinter.transferCall;
    int i = 0;
    for (; i < blocks.full; ++i) {
        const UsbTransfer sent = kUsbPrinter.write(data + i * kBlockSize, kBlockSize, blockTimeoutMs);
        if (sent.end != TransferEnd::Done || sent.moved != kBlockSize) {
            logPrinter("Kvex_usb_write() %s() fail! i=%d,%sretNum=%d", call, i, CodeText(sent.code).c_str(),
                       sent.moved);
            return -2;
        }
    }
    logPrinter("Kvex_usb_write() %s() ok! i=%d,divInt=%d,modInt=%d", call, i, blocks.full, blocks.rest);
    if (blocks.rest > 0) {
        const UsbTransfer sent = kUsbPrinter.write(data + blocks.full * kBlockSize, blocks.rest, blockTimeoutMs);
        if (sent.end != TransferEnd::Done || sent.moved != blocks.rest) {
            logPrinter("Kvex_usb_write() %s() fail2! %sretNum=%d,modInt=%d", call, CodeText(sent.code).c_str(),
                       sent.moved, blocks.rest);
            return -3;
        }
    }
    logPrinter("Kvex_usb_write() finished.");
    return len;
}

extern "C" OSTREL_API int Kvex_usb_read(unsigned char *buf, int len, int sleepTime) {
    static_cast<void>(sleepTime);  // the read's wait is bounded by kReadBound instead
    if (!ostrel::transferStarts("Kvex_usb_read", len)) return -1;
    if (len == 0 || buf == nullptr) {
        logPrinter("Kvex_usb_read() finished. pBufLen=%d", len);
        return 0;
    }

    PortLock lock;
    unsigned char block[kBlockSize] = {0};
    const UsbTransfer got = receiveReply(block);
    if (got.end == TransferEnd::TimedOut) {
        logPrinter("Kvex_usb_read() no reply! waitMs=%d,pBufLen=%d", static_cast<int>(kReadBound.count()), len);
        return 0;
    }
    if (got.end == TransferEnd::Failed) {
        logPrinter("Kvex_usb_read() read fail! %sretNum=%d,pBufLen=%d", CodeText(got.code).c_str(), got.moved, len);
        return -2;
    }
    // The caller gets len bytes: what arrived, then zeros.
    std::memcpy(buf, block, static_cast<size_t>(std::min(len, kBlockSize)));
    if (kUsbPrinter.readLineCarriesCount) {
        logPrinter("Kvex_usb_read() finished. retNum=%d,pBufLen=%d,pBuf[0]=%02x", got.moved, len, buf[0]);
    } else {
        logPrinter("Kvex_usb_read() finished. retNum=%d,pBuf[0]=%02x", len, buf[0]);
    }
    return len;
}
