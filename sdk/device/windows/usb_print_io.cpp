/*
 * Finds the printer's device path by enumerating the present interfaces of a class, and runs
 * single overlapped transfers on a handle the caller opened. A write or read creates its own
 * event, starts the request and hands both to finish(), which waits, cancels on time-out and
 * closes the event.
 */
#include "device/windows/usb_print_io.h"

#include <setupapi.h>

#include <cwctype>
#include <vector>

#include "device/usb_identity.h"

namespace ostrel::usbprint {

namespace {

Transfer finish(HANDLE device, OVERLAPPED &pending, BOOL started, DWORD timeoutMs, DWORD &moved) {
    // An overlapped request that is under way reports FALSE with ERROR_IO_PENDING, so only other
    // errors mean it never started. GetLastError() must be read before another call can change it.
    if (!started && GetLastError() != ERROR_IO_PENDING) {
        CloseHandle(pending.hEvent);
        return Transfer::Failed;
    }
    Transfer result = Transfer::Done;
    if (WaitForSingleObject(pending.hEvent, timeoutMs == 0 ? INFINITE : timeoutMs) != WAIT_OBJECT_0) {
        CancelIoEx(device, &pending);
        // Bytes can still arrive before the cancel takes effect, so TimedOut may come with a
        // non-zero moved.
        result = Transfer::TimedOut;
    }
    // Waits for the cancelled transfer too: the buffer must not be in use on return.
    if (!GetOverlappedResult(device, &pending, &moved, TRUE) && result == Transfer::Done) {
        // A transfer cancelled from elsewhere also counts as TimedOut.
        result = GetLastError() == ERROR_OPERATION_ABORTED ? Transfer::TimedOut : Transfer::Failed;
    }
    CloseHandle(pending.hEvent);
    return result;
}

}  // namespace

bool namesPrinter(std::wstring_view devicePath) {
    wchar_t wanted[32];
    // %04x keeps the leading zero of 0483 and gives lower-case digits, hence the lower-cased path
    // below.
    swprintf(wanted, 32, L"vid_%04x&pid_%04x", kPrinterVendorId, kPrinterProductId);
    std::wstring lower(devicePath);
    for (wchar_t &c : lower) c = static_cast<wchar_t>(std::towlower(c));
    return lower.find(wanted) != std::wstring::npos;
}

std::wstring findPrinterInterface(const GUID &interfaceClass) {
    HDEVINFO devices = SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (devices == INVALID_HANDLE_VALUE) return {};
    std::wstring found;
    SP_DEVICE_INTERFACE_DATA entry{};
    entry.cbSize = sizeof entry;
    for (DWORD i = 0; found.empty() && SetupDiEnumDeviceInterfaces(devices, nullptr, &interfaceClass, i, &entry); ++i) {
        DWORD needed = 0;
        // This first call only asks for the size; it is expected to fail.
        SetupDiGetDeviceInterfaceDetailW(devices, &entry, nullptr, 0, &needed, nullptr);
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        std::vector<unsigned char> buffer(needed);
        auto *detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W *>(buffer.data());
        // cbSize is the fixed structure's size, not the buffer's.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(devices, &entry, detail, needed, nullptr, nullptr)) continue;
        if (namesPrinter(detail->DevicePath)) found = detail->DevicePath;
    }
    SetupDiDestroyDeviceInfoList(devices);
    return found;
}

Transfer writeBounded(HANDLE device, const unsigned char *data, DWORD len, DWORD timeoutMs, DWORD &moved) {
    moved = 0;
    OVERLAPPED pending{};
    pending.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (pending.hEvent == nullptr) return Transfer::Failed;
    // No count pointer is passed: finish() takes the count from GetOverlappedResult().
    const BOOL started = WriteFile(device, data, len, nullptr, &pending);
    return finish(device, pending, started, timeoutMs, moved);
}

Transfer readBounded(HANDLE device, unsigned char *into, DWORD len, DWORD timeoutMs, DWORD &moved) {
    moved = 0;
    OVERLAPPED pending{};
    pending.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (pending.hEvent == nullptr) return Transfer::Failed;
    const BOOL started = ReadFile(device, into, len, nullptr, &pending);
    return finish(device, pending, started, timeoutMs, moved);
}

}  // namespace ostrel::usbprint
