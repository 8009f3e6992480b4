// The USB printer on Windows: the printer-class interface of the printer 0483:5720,
// found with SetupAPI and driven with overlapped writes and reads. There is no libusb
// here: gCtx stays null and gDev_handle holds the interface's handle while it is open.
#include <windows.h>

#include <string>

#include "device/log_text.h"
#include "device/os_backend.h"
#include "device/usb_identity.h"
#include "device/windows/usb_print_io.h"
#include "ostrel.h"

namespace ostrel {

namespace {

using usbprint::Transfer;

// The printer-class device interface (the system's USB printing support).
constexpr GUID kUsbPrintInterface = {0x28d78fad, 0x5a12, 0x11d1, {0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2}};

HANDLE device() { return reinterpret_cast<HANDLE>(gDev_handle); }

int openPrinter() {
    const std::wstring path = usbprint::findPrinterInterface(kUsbPrintInterface);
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
    usbctrl.idVendor = kPrinterVendorId;
    usbctrl.idProduct = kPrinterProductId;
    return 0;
}

// The system's printer-class driver owns the interface: closing the handle gives it back.
int closePrinter() {
    CloseHandle(device());
    gDev_handle = nullptr;
    return 0;
}

UsbTransfer ended(Transfer result, DWORD moved) {
    const TransferEnd end = result == Transfer::Done       ? TransferEnd::Done
                            : result == Transfer::TimedOut ? TransferEnd::TimedOut
                                                           : TransferEnd::Failed;
    return {end, 0, static_cast<int>(moved)};
}

UsbTransfer writeBlock(const unsigned char *data, int len, int timeoutMs) {
    if (gDev_handle == nullptr) return ended(Transfer::Failed, 0);
    DWORD moved = 0;
    const Transfer result =
        usbprint::writeBounded(device(), data, static_cast<DWORD>(len), static_cast<DWORD>(timeoutMs), moved);
    return ended(result, moved);
}

UsbTransfer readBlock(unsigned char *buf, int len, Deadline deadline) {
    if (gDev_handle == nullptr) return ended(Transfer::Failed, 0);
    const int waitMs = msLeft(deadline);
    // A wait of 0 would be no limit to the transfer: a deadline that has passed is a
    // time-out of its own.
    if (waitMs == 0) return ended(Transfer::TimedOut, 0);
    DWORD moved = 0;
    const Transfer result =
        usbprint::readBounded(device(), buf, static_cast<DWORD>(len), static_cast<DWORD>(waitMs), moved);
    // A printer-class read that ends at once with nothing: ask again shortly.
    if (result == Transfer::Done && moved == 0) Sleep(10);
    return ended(result, moved);
}

}  // namespace

const UsbPrinterBackend kUsbPrinter = {openPrinter, closePrinter, writeBlock, readBlock, "WriteFile", false, true};

}  // namespace ostrel

// The libusb walk has no counterpart here: the system's printer-class driver owns the
// endpoints, and Kvex_usb_open() finds the interface by its device path instead.
extern "C" OSTREL_API int GetEndPoint(struct libusb_device **list) {
    static_cast<void>(list);
    ostrel::logPlain("GetEndPoint() no libusb device list on Windows");
    return 0;
}

extern "C" OSTREL_API int FindInterface(const struct libusb_device_descriptor *desc, struct libusb_device *dev) {
    static_cast<void>(desc);
    static_cast<void>(dev);
    ostrel::logPlain("FindInterface() no libusb device on Windows");
    return 0;
}
