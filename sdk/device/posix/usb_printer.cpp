// The USB printer on libusb-1.0: found by its ids on the bus, taken from any kernel
// driver, and driven with synchronous bulk transfers.
#include <libusb.h>

#include <cstdint>

#include "device/log_text.h"
#include "device/os_backend.h"
#include "device/usb_identity.h"
#include "ostrel.h"

namespace ostrel {

namespace {

// The interface that is detached from the kernel driver and claimed.
constexpr int kClaimedInterface = 0;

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

int openPrinter() {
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
    gDev_handle = libusb_open_device_with_vid_pid(gCtx, kPrinterVendorId, kPrinterProductId);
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
    return 0;
}

int closePrinter() {
    const int ret = libusb_release_interface(gDev_handle, kClaimedInterface);
    if (ret != 0) {
        logPrinter("Kvex_usb_close() ret!=0,ret=%d,gDev_handle=%x", ret,
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(gDev_handle)));
        // A printer that is gone has nothing left to release; keeping its handle would
        // only leak it, since no later close could succeed either.
        if (ret == LIBUSB_ERROR_NO_DEVICE) closeHandleAndContext();
        return -1;
    }
    closeHandleAndContext();
    return 0;
}

// A transfer that timed out may still have moved bytes; the caller decides what those are.
UsbTransfer ended(int ret, int moved) {
    const TransferEnd end = ret == 0                      ? TransferEnd::Done
                            : ret == LIBUSB_ERROR_TIMEOUT ? TransferEnd::TimedOut
                                                          : TransferEnd::Failed;
    return {end, ret, moved};
}

UsbTransfer writeBlock(const unsigned char *data, int len, int timeoutMs) {
    if (gDev_handle == nullptr) return ended(LIBUSB_ERROR_NO_DEVICE, 0);
    int moved = 0;
    const int ret = libusb_bulk_transfer(gDev_handle, usbctrl.bOutEndpointAddress, const_cast<unsigned char *>(data),
                                         len, &moved, static_cast<unsigned>(timeoutMs));
    return ended(ret, moved);
}

UsbTransfer readBlock(unsigned char *buf, int len, Deadline deadline) {
    if (gDev_handle == nullptr) return ended(LIBUSB_ERROR_NO_DEVICE, 0);
    const int waitMs = msLeft(deadline);
    // libusb takes 0 as "no limit": a deadline that has passed is a time-out of its own.
    if (waitMs == 0) return ended(LIBUSB_ERROR_TIMEOUT, 0);
    int moved = 0;
    const int ret = libusb_bulk_transfer(gDev_handle, usbctrl.bInEndpointAddress, buf, len, &moved,
                                         static_cast<unsigned>(waitMs));
    return ended(ret, moved);
}

}  // namespace

const UsbPrinterBackend kUsbPrinter = {openPrinter, closePrinter, writeBlock, readBlock, "libusb_bulk_transfer",
                                       true, false};

}  // namespace ostrel
