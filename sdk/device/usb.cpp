// USB transport: the printer's byte stream over its bulk OUT (commands) and bulk IN
// (replies) endpoints, through libusb-1.0.
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "device/log_text.h"
#include "device/transport_blocks.h"
#include "device/usb_identity.h"
#include "ostrel.h"

using ostrel::kBlockSize;
using ostrel::logPrinter;
using ostrel::PortLock;

extern "C" {
OSTREL_API libusb_context *gCtx = nullptr;
OSTREL_API libusb_device_handle *gDev_handle = nullptr;
}

namespace {

// The interface that is detached from the kernel driver and claimed.
constexpr int kClaimedInterface = 0;

// A printer that sends nothing must not hold the caller for ever: the read gives up
// after this long, about as long as the serial read's five one-second attempts.
constexpr auto kReadBound = std::chrono::milliseconds(5000);
// The dispatch's own time-out for a block; it also stands for a negative one, which
// libusb would otherwise take as "no limit" once clamped to 0.
constexpr int kDispatchWriteTimeoutMs = 10;

// Frees the context after a failed open, so the next open starts clean.
void releaseContext() {
    libusb_exit(gCtx);
    gCtx = nullptr;
}

void closeHandleAndContext() {
    libusb_close(gDev_handle);
    gDev_handle = nullptr;
    releaseContext();
}

void detachKernelDriver() {
    int ret = libusb_kernel_driver_active(gDev_handle, kClaimedInterface);
    if (ret != 1) return;
    logPrinter("Kvex_usb_open() libusb_kernel_driver_active() ret=%d", ret);
    // A driver that stays attached shows up as a failed claim right after.
    ret = libusb_detach_kernel_driver(gDev_handle, kClaimedInterface);
    if (ret == 0) logPrinter("Kvex_usb_open() libusb_detach_kernel_driver()ret=%d", ret);
}

// One bulk OUT transfer; with no device open it fails without reaching the library.
int sendBlock(const unsigned char *data, int len, int timeoutMs, int *transferred) {
    *transferred = 0;
    if (gDev_handle == nullptr) return LIBUSB_ERROR_NO_DEVICE;
    return libusb_bulk_transfer(gDev_handle, usbctrl.bOutEndpointAddress, const_cast<unsigned char *>(data), len,
                                transferred, static_cast<unsigned>(timeoutMs < 0 ? kDispatchWriteTimeoutMs : timeoutMs));
}

// Repeats bulk IN transfers into block until one brings at least one byte (whatever its
// value: a single 0x00 is a valid status reply), one fails, or the read bound passes
// (LIBUSB_ERROR_TIMEOUT with nothing received).
int receiveReply(unsigned char *block, int *received) {
    *received = 0;
    if (gDev_handle == nullptr) return LIBUSB_ERROR_NO_DEVICE;
    const auto deadline = std::chrono::steady_clock::now() + kReadBound;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return LIBUSB_ERROR_TIMEOUT;
        int ret = libusb_bulk_transfer(gDev_handle, usbctrl.bInEndpointAddress, block, kBlockSize, received,
                                       static_cast<unsigned>(left.count()));
        if (*received > 0 && (ret == 0 || ret == LIBUSB_ERROR_TIMEOUT)) return 0;
        if (ret != 0 && ret != LIBUSB_ERROR_TIMEOUT) return ret;
    }
}

}  // namespace

extern "C" OSTREL_API int Kvex_usb_open(void) {
    logPrinter("Kvex_usb_open() begin...");
    PortLock lock;

    int ret = libusb_init(&gCtx);
    if (ret < 0) {
        gCtx = nullptr;
        logPrinter("Kvex_usb_open() libusb_init() fail! ret=%d", ret);
        return -1;
    }
    libusb_set_option(gCtx, LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_INFO);

    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(gCtx, &list);
    if (count < 0) {
        logPrinter("Kvex_usb_open() libusb_get_device_list() fail! cnt=%d", static_cast<int>(count));
        releaseContext();
        return -2;
    }
    if (GetEndPoint(list) == 0) {
        logPrinter("Kvex_usb_open() GetEndPoint() Failed!");
        libusb_free_device_list(list, 1);
        releaseContext();
        return -3;
    }
    gDev_handle = libusb_open_device_with_vid_pid(gCtx, ostrel::kPrinterVendorId, ostrel::kPrinterProductId);
    libusb_free_device_list(list, 1);
    if (gDev_handle == nullptr) {
        logPrinter("Kvex_usb_open() libusb_open_device_with_vid_pid() fail! gDev_handle==NULL");
        releaseContext();
        return -4;
    }

    detachKernelDriver();
    ret = libusb_claim_interface(gDev_handle, kClaimedInterface);
    if (ret < 0) {
        logPrinter("Kvex_usb_open() libusb_claim_interface() fail! ret<0,ret=%d", ret);
        closeHandleAndContext();
        return -5;
    }
    logPrinter("Kvex_usb_open() finished.");
    return 0;
}

extern "C" OSTREL_API int Kvex_usb_close(void) {
    logPrinter("Kvex_usb_close() begin...");
    if (gDev_handle != nullptr) {
        const int ret = libusb_release_interface(gDev_handle, kClaimedInterface);
        if (ret != 0) {
            logPrinter("Kvex_usb_close() ret!=0,ret=%d,gDev_handle=%x", ret,
                       static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(gDev_handle)));
            // A printer that is gone has nothing left to release; keeping its handle
            // would only leak it, since no later close could succeed either.
            if (ret == LIBUSB_ERROR_NO_DEVICE) closeHandleAndContext();
            return -1;
        }
        closeHandleAndContext();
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
        int transferred = 0;
        const int ret = sendBlock(data + i * kBlockSize, kBlockSize, timeoutMs, &transferred);
        if (ret != 0 || transferred != kBlockSize) {
            logPrinter("Kvex_usb_write() libusb_bulk_transfer() fail! i=%d,ret=%d,retNum=%d", i, ret, transferred);
            return -2;
        }
    }
    logPrinter("Kvex_usb_write() libusb_bulk_transfer() ok! i=%d,divInt=%d,modInt=%d", i, blocks.full, blocks.rest);
    if (blocks.rest > 0) {
        int transferred = 0;
        const int ret = sendBlock(data + blocks.full * kBlockSize, blocks.rest, timeoutMs, &transferred);
        if (ret != 0 || transferred != blocks.rest) {
            logPrinter("Kvex_usb_write() libusb_bulk_transfer() fail2! ret=%d,retNum=%d,modInt=%d", ret, transferred,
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
    int received = 0;
    const int ret = receiveReply(block, &received);
    if (ret == LIBUSB_ERROR_TIMEOUT) {
        logPrinter("Kvex_usb_read() no reply! waitMs=%d,pBufLen=%d", static_cast<int>(kReadBound.count()), len);
        return 0;
    }
    if (ret != 0) {
        logPrinter("Kvex_usb_read() read fail! ret=%d,retNum=%d,pBufLen=%d", ret, received, len);
        return -2;
    }
    // The caller gets len bytes: what arrived, then zeros.
    std::memcpy(buf, block, static_cast<size_t>(std::min(len, kBlockSize)));
    logPrinter("Kvex_usb_read() finished. retNum=%d,pBuf[0]=%02x", len, buf[0]);
    return len;
}
