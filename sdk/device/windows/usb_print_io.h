// The Windows USB printer-class interface: finding the printer's device interface and
// bounded overlapped transfers on it (private to the SDK's Windows build).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace ostrel::usbprint {

// True when a device interface path names the printer (its "vid_0483&pid_5720" part, in
// any case).
bool namesPrinter(std::wstring_view devicePath);

// The path of the first present interface of class `interfaceClass` that names the
// printer; empty when there is none.
std::wstring findPrinterInterface(const GUID &interfaceClass);

// Results of the transfers below.
enum class Transfer { Done, TimedOut, Failed };

// One write or read on a handle opened with FILE_FLAG_OVERLAPPED, cancelled when it has
// not ended within timeoutMs (0: no limit). `moved` is the count of bytes that went.
Transfer writeBounded(HANDLE device, const unsigned char *data, DWORD len, DWORD timeoutMs, DWORD &moved);
Transfer readBounded(HANDLE device, unsigned char *into, DWORD len, DWORD timeoutMs, DWORD &moved);

}  // namespace ostrel::usbprint
