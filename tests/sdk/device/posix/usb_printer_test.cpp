// The libusb printer's primitives against the emulated printer: the bulk IN read with a
// deadline and the bulk OUT write with its time-out.
#include <libusb.h>

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "device/os_backend.h"
#include "fake_usb_printer.h"
#include "ostrel.h"

namespace {

using namespace std::chrono_literals;
using ostrel::kUsbPrinter;
using ostrel::TransferEnd;
using ostrel::UsbTransfer;
using ostrel::test::Bytes;
using ostrel::test::FakeUsbPrinter;

// Each test runs on a printer opened in SetUp. The emulated printer is a member, so it exists
// before open() and is destroyed only after TearDown has closed the handle.
class UsbPrinterTransfer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(kUsbPrinter.open(), 0); }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp failed, and then there may be no handle
        // to close.
        if (gDev_handle != nullptr) kUsbPrinter.close();
    }

    FakeUsbPrinter printer_{0x0483, 0x5720, FakeUsbPrinter::Layout::Printer};
};

TEST_F(UsbPrinterTransfer, SilentPrinter_ReadEndsAtItsDeadlineAsTimedOut) {
    unsigned char buf[16] = {0};
    const UsbTransfer got = kUsbPrinter.read(buf, sizeof buf, ostrel::deadlineIn(200ms));
    EXPECT_EQ(got.end, TransferEnd::TimedOut);
    EXPECT_EQ(got.code, LIBUSB_ERROR_TIMEOUT);
    EXPECT_EQ(got.moved, 0);
}

TEST_F(UsbPrinterTransfer, ReplyThatCame_IsReturnedWithItsCount) {
    printer_.queueReply({0x12, 0x00, 0x7F});
    unsigned char buf[16] = {0};
    const UsbTransfer got = kUsbPrinter.read(buf, sizeof buf, ostrel::deadlineIn(10s));
    EXPECT_EQ(got.end, TransferEnd::Done);
    // This must hold before the next line compares three bytes of the buffer. The reply has a zero
    // in its middle, so only the count tells where it ends.
    ASSERT_EQ(got.moved, 3);
    EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{0x12, 0x00, 0x7F}));
}

TEST_F(UsbPrinterTransfer, PassedDeadline_TimesOutWithoutWaitingForEver) {
    unsigned char buf[1] = {0};
    // To libusb a time-out of 0 means no limit, so a passed deadline handed on as 0 would hang
    // this test.
    EXPECT_EQ(kUsbPrinter.read(buf, 1, ostrel::kNoWait).end, TransferEnd::TimedOut);
}

TEST_F(UsbPrinterTransfer, PrinterUnplugged_ReadFailsWithTheLibrarysCode) {
    printer_.setFault(FakeUsbPrinter::Fault::Unplugged);
    unsigned char buf[1] = {0};
    const UsbTransfer got = kUsbPrinter.read(buf, 1, ostrel::deadlineIn(10s));
    // The deadline is far off, so the read has to end through the unplugged fault and not through
    // its time-out.
    EXPECT_EQ(got.end, TransferEnd::Failed);
    EXPECT_EQ(got.code, LIBUSB_ERROR_NO_DEVICE);
}

TEST_F(UsbPrinterTransfer, Write_ArrivesAsOneTransfer_OrTimesOutWhenThePrinterTakesNothing) {
    const unsigned char bytes[3] = {0x1B, 0x40, 0x0A};
    const UsbTransfer sent = kUsbPrinter.write(bytes, 3, 1000);
    EXPECT_EQ(sent.end, TransferEnd::Done);
    EXPECT_EQ(sent.moved, 3);
    EXPECT_EQ(printer_.outBytes(), (Bytes{0x1B, 0x40, 0x0A}));

    // The printer is blocked only after the first write has been checked, since that write needs
    // it to accept data.
    printer_.setOutBlocked(true);
    EXPECT_EQ(kUsbPrinter.write(bytes, 3, 50).end, TransferEnd::TimedOut);
}

TEST(UsbPrinter, NothingOpen_TransfersFailWithoutTheLibrary) {
    // The transfers below must find no handle, so this test does without the fixture, which would
    // open one.
    ASSERT_EQ(gDev_handle, nullptr);
    unsigned char buf[1] = {0};
    const UsbTransfer read = kUsbPrinter.read(buf, 1, ostrel::deadlineIn(10s));
    EXPECT_EQ(read.end, TransferEnd::Failed);
    EXPECT_EQ(read.code, LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(kUsbPrinter.write(buf, 1, 10).code, LIBUSB_ERROR_NO_DEVICE);
}

}  // namespace
