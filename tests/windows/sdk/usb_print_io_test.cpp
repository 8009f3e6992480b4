// The printer-class USB unit under Wine, which has no USB printer class: the device
// search finds nothing (and the open fails with the not-found code), while the device
// path check and the bounded overlapped transfers run against a named pipe standing in
// for the printer's interface.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "device/windows/usb_print_io.h"
#include "ostrel.h"

namespace {

using ostrel::usbprint::Transfer;

TEST(UsbPrintPath, NamesThePrinterByItsIdsInAnyCase) {
    struct Case {
        const wchar_t *path;
        bool printer;
    };
    for (const Case &c : {
             Case{L"\\\\?\\usb#vid_0483&pid_5720#0001#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", true},
             Case{L"\\\\?\\USB#VID_0483&PID_5720#A1B2#{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", true},
             Case{L"\\\\?\\usb#vid_0483&pid_5740#0001#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", false},
             Case{L"\\\\?\\usb#vid_0484&pid_5720#0001#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", false},
             Case{L"", false},
         }) {
        EXPECT_EQ(ostrel::usbprint::namesPrinter(c.path), c.printer) << std::wstring(c.path).size();
    }
}

TEST(UsbPrintSearch, NoPrinterClassDevice_OpenFailsAsNotFound) {
    EXPECT_EQ(Kvex_usb_open(), -3);
    EXPECT_EQ(gDev_handle, nullptr);
    // Nothing open: writes and reads fail with their codes, and close has nothing to do.
    const unsigned char bytes[2] = {0x1B, 0x40};
    EXPECT_EQ(Kvex_usb_write(bytes, 2, 10), -3);
    unsigned char reply[1] = {0};
    EXPECT_EQ(Kvex_usb_read(reply, 1, 10), -2);
    EXPECT_EQ(Kvex_usb_close(), 0);
}

// A message-free byte pipe opened for overlapped I/O on both ends, as the printer's
// interface is.
struct PipePair {
    HANDLE device = INVALID_HANDLE_VALUE;   // the SDK's side
    HANDLE printer = INVALID_HANDLE_VALUE;  // the stand-in printer's side
    PipePair() {
        const std::wstring name = L"\\\\.\\pipe\\ostrel-usb-" + std::to_wstring(GetCurrentProcessId());
        printer = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   4096, 4096, 0, nullptr);
        device = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                             nullptr);
    }
    ~PipePair() {
        CloseHandle(device);
        CloseHandle(printer);
    }
};

TEST(UsbPrintTransfer, WriteArrivesWhole_ReadBringsTheReply) {
    PipePair pipe;
    ASSERT_NE(pipe.printer, INVALID_HANDLE_VALUE);
    ASSERT_NE(pipe.device, INVALID_HANDLE_VALUE);
    const unsigned char request[3] = {0x10, 0x04, 0x01};
    DWORD moved = 0;
    EXPECT_EQ(ostrel::usbprint::writeBounded(pipe.device, request, 3, 1000, moved), Transfer::Done);
    EXPECT_EQ(moved, 3u);

    unsigned char got[3] = {};
    DWORD read = 0;
    OVERLAPPED at{};
    at.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ReadFile(pipe.printer, got, 3, nullptr, &at)) {
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    }
    ASSERT_TRUE(GetOverlappedResult(pipe.printer, &at, &read, TRUE));
    CloseHandle(at.hEvent);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(got), 3), std::string(reinterpret_cast<const char *>(request), 3));

    // The reply comes a little later, while the read waits.
    std::thread printer([&] {
        Sleep(100);
        const unsigned char reply = 0x12;
        DWORD written = 0;
        OVERLAPPED out{};
        out.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!WriteFile(pipe.printer, &reply, 1, nullptr, &out)) GetOverlappedResult(pipe.printer, &out, &written, TRUE);
        CloseHandle(out.hEvent);
    });
    unsigned char reply[16] = {};
    EXPECT_EQ(ostrel::usbprint::readBounded(pipe.device, reply, sizeof reply, 3000, moved), Transfer::Done);
    printer.join();
    EXPECT_EQ(moved, 1u);
    EXPECT_EQ(reply[0], 0x12);
}

TEST(UsbPrintTransfer, SilentPrinter_ReadIsCancelledAtItsBound) {
    PipePair pipe;
    ASSERT_NE(pipe.device, INVALID_HANDLE_VALUE);
    unsigned char reply[4] = {};
    DWORD moved = 99;
    const DWORD start = GetTickCount();
    EXPECT_EQ(ostrel::usbprint::readBounded(pipe.device, reply, sizeof reply, 200, moved), Transfer::TimedOut);
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(moved, 0u);
    EXPECT_GE(took, 150u);
    EXPECT_LT(took, 3000u);
}

TEST(UsbPrintTransfer, ClosedPrinter_WriteFails) {
    PipePair pipe;
    ASSERT_NE(pipe.device, INVALID_HANDLE_VALUE);
    CloseHandle(pipe.printer);
    pipe.printer = INVALID_HANDLE_VALUE;
    const unsigned char bytes[1] = {0x1B};
    DWORD moved = 0;
    EXPECT_EQ(ostrel::usbprint::writeBounded(pipe.device, bytes, 1, 500, moved), Transfer::Failed);
}

}  // namespace
