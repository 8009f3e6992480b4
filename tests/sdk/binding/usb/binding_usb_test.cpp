// The tools' USB port "KX-USB1" against the emulated printer: the pulse and the drawer
// status over the real libusb path, and re-opens that leave one device handle behind.
#include <atomic>
#include <chrono>
#include <thread>

#include "tool_binding.h"
#include "usb_fixture.h"

namespace ostrel::test {
namespace {

namespace binding = ostrel::binding;

// Polls up to 200 times with 10 ms between, about two seconds in all, so a count that settles
// shortly after the call still passes. It returns at the first match and does not check that the
// count stays there.
bool waitForOpenNodes(const FakeUsbPrinter &printer, int count) {
    for (int i = 0; i < 200; ++i) {
        if (printer.openNodes() == count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

using BindingUsb = UsbTest;

TEST_F(BindingUsb, PulseAndDrawerStatus) {
    std::atomic<bool> drawerOpen = false;
    // The reply is worked out anew for each query, so changing drawerOpen between two calls
    // changes the next answer. The two bytes differ in bit 0x04: set (0x16) reads as closed, clear
    // (0x12) as open.
    printer->answerOn({0x10, 0x04, 0x01}, [&] { return Bytes{static_cast<std::uint8_t>(drawerOpen ? 0x12 : 0x16)}; });
    const binding::PrinterHandle handle = binding::POS_Port_OpenA("KX-USB1", binding::kPortUsb, 0, 0);
    ASSERT_GT(handle, 0);

    EXPECT_EQ(binding::POS_Control_CashDraw(handle, 1, 5, 5), 0);
    EXPECT_EQ(binding::POS_Status_RTQueryTypeStatus(handle, binding::QPrinterStatus), binding::kDrawerClosed);
    drawerOpen = true;
    EXPECT_EQ(binding::POS_Status_RTQueryTypeStatus(handle, binding::QPrinterStatus), binding::kDrawerOpen);
    // The first five bytes are the pulse, ending in the arguments 1, 5, 5. The three-byte status
    // query follows twice, once for each call, so the second status was asked for again and not
    // remembered.
    EXPECT_EQ(printer->outBytes(),
              (Bytes{0x1B, 0x70, 0x01, 0x05, 0x05, 0x10, 0x04, 0x01, 0x10, 0x04, 0x01}));
}

// Each open replaces the session before it, so four opens without a close must end with one device
// node open, not four.
TEST_F(BindingUsb, ReopenWithoutClose_HoldsOneDeviceHandle) {
    for (int i = 0; i < 4; ++i) ASSERT_GT(binding::POS_Port_OpenA("KX-USB1", binding::kPortUsb, 0, 0), 0);
    EXPECT_TRUE(waitForOpenNodes(*printer, 1));
    EXPECT_TRUE(printer->interfaceClaimed());

    // Another port type replaces the USB session and releases the device.
    EXPECT_EQ(binding::POS_Port_OpenA("/nonexistent/tty", binding::kPortSerial, 0, 0), binding::kPortNotOpened);
    // The serial open has failed, yet the USB session is gone: the old session is not brought back
    // when its replacement cannot be opened.
    EXPECT_TRUE(waitForOpenNodes(*printer, 0));
    EXPECT_FALSE(printer->interfaceClaimed());
}

// When the old session cannot be let go, the new open is refused and the old handle keeps working.
// Once the release succeeds, the next open gives a new handle and the old one is turned away.
TEST_F(BindingUsb, SessionThatCannotBeReleased_StaysLiveInsteadOfLeaking) {
    const binding::PrinterHandle live = binding::POS_Port_OpenA("KX-USB1", binding::kPortUsb, 0, 0);
    ASSERT_GT(live, 0);
    printer->setReleaseRefused(true);

    EXPECT_EQ(binding::POS_Port_OpenA("KX-USB1", binding::kPortUsb, 0, 0), binding::kPortNotOpened);
    EXPECT_TRUE(waitForOpenNodes(*printer, 1));
    EXPECT_EQ(binding::POS_Control_CashDraw(live, 1, 5, 5), 0);

    printer->setReleaseRefused(false);
    const binding::PrinterHandle next = binding::POS_Port_OpenA("KX-USB1", binding::kPortUsb, 0, 0);
    // The new handle has a higher number than the old one, so a caller still holding the old
    // number cannot reach the new session with it.
    EXPECT_GT(next, live);
    EXPECT_TRUE(waitForOpenNodes(*printer, 1));
    EXPECT_EQ(binding::POS_Control_CashDraw(live, 1, 5, 5), binding::kNotLiveHandle);
}

// The handle was good when it was opened. After the unplugging, both the pulse and the query must
// report a negative result.
TEST_F(BindingUsb, UnpluggedPrinter_FailsCallsWithoutCrashing) {
    const binding::PrinterHandle handle = binding::POS_Port_OpenA("KX-USB1", binding::kPortUsb, 0, 0);
    ASSERT_GT(handle, 0);
    printer->unplug();
    EXPECT_LT(binding::POS_Control_CashDraw(handle, 1, 5, 5), 0);
    EXPECT_LT(binding::POS_Status_RTQueryTypeStatus(handle, binding::QPrinterStatus), 0);
}

// A missing printer gives the same result as a serial path that cannot be opened.
TEST(BindingUsbEmptyBus, NoPrinter_GivesANegativeHandle) {
    auto bus = FakeUsbPrinter::emptyBus();
    EXPECT_EQ(binding::POS_Port_OpenA("KX-USB1", binding::kPortUsb, 0, 0), binding::kPortNotOpened);
}

}  // namespace
}  // namespace ostrel::test
