// Opening and closing the USB transport: discovery, kernel driver, claim, clean-up.
#include <chrono>
#include <thread>

#include "usb_fixture.h"

namespace ostrel::test {
namespace {

using Layout = FakeUsbPrinter::Layout;

// Polls instead of reading the count once, so a close that reaches the emulated printer a little
// late still passes. 200 rounds of 10 ms give it about two seconds before the answer is false.
bool waitForNoOpenNodes(const FakeUsbPrinter &printer) {
    for (int i = 0; i < 200; ++i) {
        if (printer.openNodes() == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

using UsbOpen = UsbTest;

// The plain success path, and the baseline for the failure cases below: the printer starts with a
// kernel driver bound, so the open has to detach it before it can claim the interface.
TEST_F(UsbOpen, Open_DetachesTheKernelDriverAndClaimsInterfaceZero) {
    ASSERT_EQ(Kvex_usb_open(), 0);

    EXPECT_NE(gCtx, nullptr);
    EXPECT_NE(gDev_handle, nullptr);
    EXPECT_EQ(printer->detachCount(), 1);
    EXPECT_FALSE(printer->kernelDriverBound());
    EXPECT_TRUE(printer->interfaceClaimed());
    EXPECT_EQ(usbctrl.bInterfaceNumber, 0);
    // Bit 7 of a USB endpoint address gives the direction: 0x81 is endpoint 1 towards the host,
    // 0x02 is endpoint 2 towards the printer.
    EXPECT_EQ(usbctrl.bInEndpointAddress, 0x81);
    EXPECT_EQ(usbctrl.bOutEndpointAddress, 0x02);
    EXPECT_EQ(usbctrl.idVendor, 0x0483);
    EXPECT_EQ(usbctrl.idProduct, 0x5720);
    // The whole log is compared, not just searched, so an added, dropped or reordered message in
    // the open path fails here. The order also shows the steps: find the device, pick an interface
    // with both endpoints, ask about the kernel driver, detach it.
    EXPECT_EQ(logTexts(), (std::vector<std::string>{
                              printerText("Kvex_usb_open() begin..."),
                              "GetEndPoint() Ready To Get Device Info!",
                              "GetEndPoint : 0483:5720 (bus 1, device 2)\n",
                              "FindInterface() Ready To Find Interface Info !",
                              "FindInterface A desc->bNumConfigurations = 1",
                              "FindInterface B conf_desc->bNumInterfaces = 1",
                              "FindInterface C conf_desc->interface[j].num_altsetting = 1",
                              "FindInterface D bInterfaceClass = 07 bInterfaceSubClass = 01",
                              "FindEndpoint Begin ... interface->bNumEndpoints = 2",
                              "FindEndpoint A bmAttributes = 02",
                              "FindEndpoint B bEndpointAddress = 81",
                              "FindEndpoint A bmAttributes = 02",
                              "FindEndpoint C bEndpointAddress = 02",
                              "FindEndpoint End Success ret = 3",
                              "FindEndpoint bInEndpointAddress = 81 bOutEndpointAddress = 02 bInterfaceNumber = 00",
                              "FindInterface() EndPointIn = 81 EndPointOut = 02",
                              printerText("Kvex_usb_open() libusb_kernel_driver_active() ret=1"),
                              printerText("Kvex_usb_open() libusb_detach_kernel_driver()ret=0"),
                              printerText("Kvex_usb_open() finished."),
                          }));
}

// Differs from the plain fixture only in the layout handed to the base constructor, which has to
// be chosen before the printer is built.
class UsbOpenAltSettings : public UsbTest {
protected:
    UsbOpenAltSettings() : UsbTest(Layout::OutOnlyThenBoth) {}
};

// An alternate setting counts only if it offers both directions. The first has a single OUT
// endpoint, so its search ends with ret = 2 and the scan moves on; the second has both, ends with
// ret = 3 and supplies the addresses. A scan that stopped at the first setting would leave no
// endpoint to read from.
TEST_F(UsbOpenAltSettings, Open_FirstSettingHasOnlyOut_UsesTheSecondSetting) {
    ASSERT_EQ(Kvex_usb_open(), 0);

    EXPECT_EQ(usbctrl.bInterfaceNumber, 0);
    EXPECT_EQ(usbctrl.bInEndpointAddress, 0x81);
    EXPECT_EQ(usbctrl.bOutEndpointAddress, 0x02);
    EXPECT_TRUE(printer->interfaceClaimed());
    EXPECT_TRUE(inOrder(logTexts(), {
                                        "FindInterface C conf_desc->interface[j].num_altsetting = 2",
                                        "FindEndpoint Begin ... interface->bNumEndpoints = 1",
                                        "FindEndpoint C bEndpointAddress = 02",
                                        "FindEndpoint End Fail ret = 2",
                                        "FindInterface D bInterfaceClass = 07 bInterfaceSubClass = 01",
                                        "FindEndpoint Begin ... interface->bNumEndpoints = 2",
                                        "FindEndpoint End Success ret = 3",
                                        "FindInterface() EndPointIn = 81 EndPointOut = 02",
                                        printerText("Kvex_usb_open() finished."),
                                    }));
}

// The claim comes after the device is opened, so a refusal here has to undo a half-finished open.
// The log carries libusb's own code, -6 for a busy resource, while the caller gets the transport's
// code, -5.
TEST_F(UsbOpen, Open_ClaimRefused_ReleasesEverythingAndTheNextOpenStartsClean) {
    printer->setClaimRefused(true);

    EXPECT_EQ(Kvex_usb_open(), -5);

    EXPECT_TRUE(logHas(printerText("Kvex_usb_open() libusb_claim_interface() fail! ret<0,ret=-6")));
    EXPECT_EQ(gDev_handle, nullptr);
    EXPECT_EQ(gCtx, nullptr);
    EXPECT_TRUE(waitForNoOpenNodes(*printer)) << "the handle of the failed open is closed";

    // Opening again in the same process shows that the failed attempt left neither stale globals
    // nor a held device behind.
    printer->setClaimRefused(false);
    EXPECT_EQ(Kvex_usb_open(), 0);
    EXPECT_TRUE(printer->interfaceClaimed());
}

// The first close must reset both globals, because the second one relies on them to see that there
// is nothing to release.
TEST_F(UsbOpen, Close_Twice_SecondFindsNothingToRelease) {
    ASSERT_EQ(Kvex_usb_open(), 0);

    EXPECT_EQ(Kvex_usb_close(), 0);
    EXPECT_FALSE(printer->interfaceClaimed());
    EXPECT_EQ(gDev_handle, nullptr);
    EXPECT_EQ(gCtx, nullptr);
    EXPECT_TRUE(waitForNoOpenNodes(*printer));

    // Needed for the exact comparison below, which would otherwise also see the messages of the
    // open and the first close.
    clearLog();
    EXPECT_EQ(Kvex_usb_close(), 0);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{printerText("Kvex_usb_close() begin..."),
                                                    printerText("Kvex_usb_close() finished.")}));
}

// Closing without an open is a success, not an error, and the dispatch logs it with the same text
// as a real close.
TEST_F(UsbOpen, Close_BeforeAnyOpen_Succeeds) {
    EXPECT_EQ(ClosePort(), 0);
    EXPECT_TRUE(logHas("Kvex_usb_close() ok ret=0\n"));
}

// A close that reports failure still has to release its handle and context. The -1 tells the
// caller that the printer was gone; the 0 from the next close shows that nothing was kept for a
// retry.
TEST_F(UsbOpen, Close_PrinterUnplugged_FailsButFreesTheHandle) {
    ASSERT_EQ(Kvex_usb_open(), 0);
    printer->unplug();

    EXPECT_EQ(Kvex_usb_close(), -1);

    EXPECT_EQ(gDev_handle, nullptr);
    EXPECT_EQ(gCtx, nullptr);
    EXPECT_TRUE(waitForNoOpenNodes(*printer));
    EXPECT_EQ(Kvex_usb_close(), 0);
}

TEST_F(UsbOpen, OpenPort_Usb_SelectsTheUsbPortWhateverThePath) {
    // Starts from the other port kind, so the check on al.portType below can only hold if OpenPort
    // switched it.
    al.portType = PORT_NET;

    EXPECT_EQ(OpenPort(PORT_USB, "ignored"), 0);

    EXPECT_EQ(al.portType, PORT_USB);
    EXPECT_EQ(ClosePort(), 0);
    EXPECT_TRUE(logHas("Kvex_usb_close() ok ret=0\n"));
}

// Only one testbed per process: these build their own bus instead of the fixture's.
TEST(UsbOpenWithoutPrinter, Open_EmptyBus_FindsNoPrinter) {
    // No fixture runs before this test, so it clears the log itself.
    clearLog();
    // Held in a local so that the empty bus lasts through the OpenPort call.
    auto bus = FakeUsbPrinter::emptyBus();

    // The transport's -3 for "no printer found" comes back through the dispatch unchanged, as the
    // second log check confirms.
    EXPECT_EQ(OpenPort(PORT_USB, nullptr), -3);

    EXPECT_TRUE(logHas(printerText("Kvex_usb_open() GetEndPoint() Failed!")));
    EXPECT_TRUE(logHas(printerText("OpenPort() Kvex_usb_open() fail ret=-3")));
    EXPECT_EQ(gCtx, nullptr);
    EXPECT_EQ(gDev_handle, nullptr);
}

// Matching takes vendor and product together: 0x5740 is not the 0x5720 that the successful open
// reports. The device must be passed over before its interfaces are searched, leaving its kernel
// driver bound and no node open.
TEST(UsbOpenWithoutPrinter, Open_SameVendorOtherProduct_IsNotThePrinter) {
    clearLog();
    FakeUsbPrinter serialMode(kPrinterVendor, 0x5740, Layout::Printer);

    EXPECT_EQ(Kvex_usb_open(), -3);

    EXPECT_FALSE(logHas("FindInterface() Ready To Find Interface Info !"));
    EXPECT_EQ(serialMode.openNodes(), 0);
    EXPECT_TRUE(serialMode.kernelDriverBound());
}

}  // namespace
}  // namespace ostrel::test
