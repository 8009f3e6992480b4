// The printer-class USB primitives as the transport calls them, with gDev_handle on a
// named pipe standing in for the printer's interface (Wine has no USB printer class).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>

#include "device/os_backend.h"
#include "ostrel.h"

namespace {

using namespace std::chrono_literals;
using ostrel::kUsbPrinter;
using ostrel::TransferEnd;
using ostrel::UsbTransfer;

// Both ends of the pipe live in this process: the test drives printer_ directly, while the code
// under test reaches its end only through gDev_handle. That handle is global, so each test must
// leave it null for the next.
class UsbPrinterTransfer : public testing::Test {
protected:
    void SetUp() override {
        const std::wstring name = L"\\\\.\\pipe\\ostrel-usb-backend-" + std::to_wstring(GetCurrentProcessId());
        // This end is opened without FILE_FLAG_OVERLAPPED, which lets a test write a reply with a
        // plain WriteFile; the device end below is overlapped. With a single instance allowed
        // under the name, both ends must be closed before the next SetUp can create the pipe
        // again.
        printer_ = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                    nullptr);
        ASSERT_NE(printer_, INVALID_HANDLE_VALUE);
        const HANDLE device = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(device, INVALID_HANDLE_VALUE);
        // The global is declared with the libusb type, so the Windows handle travels through it as
        // a cast pointer.
        gDev_handle = reinterpret_cast<libusb_device_handle *>(device);
    }
    void TearDown() override {
        // CloseGivesTheHandleBack has already closed the device, and SetUp may have stopped before
        // opening it; the null check covers both.
        if (gDev_handle != nullptr) kUsbPrinter.close();
        CloseHandle(printer_);
    }

    HANDLE printer_ = INVALID_HANDLE_VALUE;
};

TEST_F(UsbPrinterTransfer, SilentPrinter_ReadEndsAtItsDeadlineAsTimedOut) {
    unsigned char buf[16] = {0};
    const UsbTransfer got = kUsbPrinter.read(buf, sizeof buf, ostrel::deadlineIn(200ms));
    EXPECT_EQ(got.end, TransferEnd::TimedOut);
    EXPECT_EQ(got.moved, 0);
}

TEST_F(UsbPrinterTransfer, ReplyThatCame_IsReturnedWithItsCount) {
    DWORD written = 0;
    // The zero in the middle shows that the reply is measured by its count and not as a C string;
    // the comparison below passes the length 3 for the same reason.
    ASSERT_TRUE(WriteFile(printer_, "\x12\x00\x7f", 3, &written, nullptr));
    unsigned char buf[16] = {0};
    const UsbTransfer got = kUsbPrinter.read(buf, sizeof buf, ostrel::deadlineIn(10s));
    EXPECT_EQ(got.end, TransferEnd::Done);
    ASSERT_EQ(got.moved, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 3), std::string("\x12\x00\x7f", 3));
}

TEST_F(UsbPrinterTransfer, PassedDeadline_TimesOutWithoutWaitingForEver) {
    unsigned char buf[1] = {0};
    EXPECT_EQ(kUsbPrinter.read(buf, 1, ostrel::kNoWait).end, TransferEnd::TimedOut);
}

TEST_F(UsbPrinterTransfer, CloseGivesTheHandleBack) {
    EXPECT_EQ(kUsbPrinter.close(), 0);
    EXPECT_EQ(gDev_handle, nullptr);
}

TEST(UsbPrinter, NothingOpen_TransfersFailWithoutTheSystem) {
    ASSERT_EQ(gDev_handle, nullptr);
    unsigned char buf[1] = {0};
    EXPECT_EQ(kUsbPrinter.read(buf, 1, ostrel::deadlineIn(10s)).end, TransferEnd::Failed);
    EXPECT_EQ(kUsbPrinter.write(buf, 1, 10).end, TransferEnd::Failed);
}

}  // namespace
