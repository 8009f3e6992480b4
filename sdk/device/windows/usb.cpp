// USB transport on Windows: the printer-class interface of the printer 0483:5720, found
// with SetupAPI and driven with overlapped writes and reads under the same bounds as
// the libusb transport elsewhere. There is no libusb here: gCtx stays null and
// gDev_handle holds the interface's handle while it is open.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/log_text.h"
#include "device/transport_blocks.h"
#include "device/usb_identity.h"
#include "device/windows/usb_print_io.h"
#include "ostrel.h"

using ostrel::kBlockSize;
using ostrel::logPlain;
using ostrel::logPrinter;
using ostrel::PortLock;
using ostrel::usbprint::Transfer;

extern "C" {
OSTREL_API libusb_context *gCtx = nullptr;
OSTREL_API libusb_device_handle *gDev_handle = nullptr;
OSTREL_API UsbControl usbctrl = {0, 0, 0, 0, 0};
}

namespace {

// The printer-class device interface (the system's USB printing support).
constexpr GUID kUsbPrintInterface = {0x28d78fad, 0x5a12, 0x11d1, {0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2}};

// A printer that sends nothing must not hold the caller for ever: the read gives up
// after this long, about as long as the serial read's five one-second attempts.
constexpr auto kReadBound = std::chrono::milliseconds(5000);
// The dispatch's own time-out for a block; it also stands for a negative one.
constexpr int kDispatchWriteTimeoutMs = 10;

HANDLE device() { return reinterpret_cast<HANDLE>(gDev_handle); }

DWORD writeTimeout(int timeoutMs) { return static_cast<DWORD>(timeoutMs < 0 ? kDispatchWriteTimeoutMs : timeoutMs); }

bool sendBlock(const unsigned char *data, int len, int timeoutMs, DWORD &transferred) {
    transferred = 0;
    if (gDev_handle == nullptr) return false;
    return ostrel::usbprint::writeBounded(device(), data, static_cast<DWORD>(len), writeTimeout(timeoutMs),
                                          transferred) == Transfer::Done;
}

// Repeats reads into block until one brings at least one byte, one fails, or the read
// bound passes (TimedOut with nothing received).
Transfer receiveReply(unsigned char *block, DWORD &received) {
    received = 0;
    if (gDev_handle == nullptr) return Transfer::Failed;
    const auto deadline = std::chrono::steady_clock::now() + kReadBound;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Transfer::TimedOut;
        const Transfer ret = ostrel::usbprint::readBounded(device(), block, kBlockSize, static_cast<DWORD>(left.count()), received);
        if (received > 0 && ret != Transfer::Failed) return Transfer::Done;
        if (ret == Transfer::Failed) return ret;
        // A printer-class read that ends at once with nothing: ask again shortly.
        if (ret == Transfer::Done) Sleep(10);
    }
}

}  // namespace

extern "C" OSTREL_API int Kvex_usb_open(void) {
    logPrinter("Kvex_usb_open() begin...");
    PortLock lock;
    const std::wstring path = ostrel::usbprint::findPrinterInterface(kUsbPrintInterface);
    if (path.empty()) {
        logPrinter("Kvex_usb_open() GetEndPoint() Failed!");
        return -3;
    }
    HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        logPrinter("Kvex_usb_open() CreateFile() fail! gDev_handle==NULL");
        return -4;
    }
    gDev_handle = reinterpret_cast<libusb_device_handle *>(opened);
    usbctrl.idVendor = ostrel::kPrinterVendorId;
    usbctrl.idProduct = ostrel::kPrinterProductId;
    logPrinter("Kvex_usb_open() finished.");
    return 0;
}

extern "C" OSTREL_API int Kvex_usb_close(void) {
    logPrinter("Kvex_usb_close() begin...");
    if (gDev_handle != nullptr) {
        CloseHandle(device());
        gDev_handle = nullptr;
    }
    logPrinter("Kvex_usb_close() finished.");
    return 0;
}

extern "C" OSTREL_API int Kvex_usb_write(const unsigned char *data, int len, int timeoutMs) {
    logPrinter("Kvex_usb_write() begin...");
    if (len < 0) {
        logPrinter("Kvex_usb_write() pBufLen<0,pBufLen=%d", len);
        return -1;
    }
    if (len == 0) {
        logPrinter("Kvex_usb_write() pBufLen=0");
        return 0;
    }

    PortLock lock;
    const ostrel::WriteBlocks blocks = ostrel::splitIntoBlocks(len);
    logPrinter("Kvex_usb_write() pBufLen=%d,divInt=%d,modInt=%d", len, blocks.full, blocks.rest);
    std::printf("divInt:%d,pBufLen:%d,WRITEBYTEMAX:%d,modInt:%d\n", blocks.full, len, WRITEBYTEMAX, blocks.rest);
    std::fflush(stdout);

    int i = 0;
    for (; i < blocks.full; ++i) {
        DWORD transferred = 0;
        if (!sendBlock(data + i * kBlockSize, kBlockSize, timeoutMs, transferred) || transferred != kBlockSize) {
            logPrinter("Kvex_usb_write() WriteFile() fail! i=%d,retNum=%d", i, static_cast<int>(transferred));
            return -2;
        }
    }
    logPrinter("Kvex_usb_write() WriteFile() ok! i=%d,divInt=%d,modInt=%d", i, blocks.full, blocks.rest);
    if (blocks.rest > 0) {
        DWORD transferred = 0;
        if (!sendBlock(data + blocks.full * kBlockSize, blocks.rest, timeoutMs, transferred) ||
            transferred != static_cast<DWORD>(blocks.rest)) {
            logPrinter("Kvex_usb_write() WriteFile() fail2! retNum=%d,modInt=%d", static_cast<int>(transferred),
                       blocks.rest);
            return -3;
        }
    }
    logPrinter("Kvex_usb_write() finished.");
    return len;
}

extern "C" OSTREL_API int Kvex_usb_read(unsigned char *buf, int len, int sleepTime) {
    static_cast<void>(sleepTime);  // the read's wait is bounded by kReadBound instead
    logPrinter("Kvex_usb_read() begin...");
    if (len < 0) {
        logPrinter("Kvex_usb_read() pBufLen<0,pBufLen=%d", len);
        return -1;
    }
    if (len == 0 || buf == nullptr) {
        logPrinter("Kvex_usb_read() finished. pBufLen=%d", len);
        return 0;
    }

    PortLock lock;
    unsigned char block[kBlockSize] = {0};
    DWORD received = 0;
    const Transfer ret = receiveReply(block, received);
    if (ret == Transfer::TimedOut) {
        logPrinter("Kvex_usb_read() no reply! waitMs=%d,pBufLen=%d", static_cast<int>(kReadBound.count()), len);
        return 0;
    }
    if (ret != Transfer::Done) {
        logPrinter("Kvex_usb_read() read fail! retNum=%d,pBufLen=%d", static_cast<int>(received), len);
        return -2;
    }
    // The caller gets len bytes: what arrived, then zeros.
    std::memcpy(buf, block, static_cast<size_t>(std::min(len, kBlockSize)));
    logPrinter("Kvex_usb_read() finished. retNum=%d,pBufLen=%d,pBuf[0]=%02x", static_cast<int>(received), len, buf[0]);
    return len;
}

// The libusb walk has no counterpart here: the system's printer-class driver owns the
// endpoints, and Kvex_usb_open() finds the interface by its device path instead.
extern "C" OSTREL_API int GetEndPoint(struct libusb_device **list) {
    static_cast<void>(list);
    logPlain("GetEndPoint() no libusb device list on Windows");
    return 0;
}

extern "C" OSTREL_API int FindInterface(const struct libusb_device_descriptor *desc, struct libusb_device *dev) {
    static_cast<void>(desc);
    static_cast<void>(dev);
    logPlain("FindInterface() no libusb device on Windows");
    return 0;
}
