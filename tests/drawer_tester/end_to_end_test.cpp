// The drawer tester against the virtual printer over TCP, as a technician runs it with
// --printer net:ADDRESS: the pulse opens the virtual drawer, the warning shows, and it
// goes away when the virtual drawer closes by itself, or when the printer comes back
// from a restart with its drawer shut.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "drawer_window.h"
#include "printer_host.h"
#include "printer_option.h"

namespace tillbell::test {
namespace {

TEST(DrawerTesterEndToEnd, PulseOpensTheVirtualDrawerAndTheWarningFollowsIt) {
    vp::ServerOptions options;
    options.printer.drawerCloseDelay = std::chrono::milliseconds(2000);
    vp::test::PrinterHost host(options);
    const auto port = ostrel::binding::parsePrinterOption("net:" + host.address());
    ASSERT_TRUE(port);
    DrawerTester tester(*port);
    ASSERT_GT(tester.printer.PrtHandle, 0);

    tester.press();
    tester.clock.advance(Milliseconds(500));
    ASSERT_TRUE(tester.warningShown()) << "status " << tester.printer.Status;

    // The virtual printer closes its drawer on its own time; the warning checks each second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (tester.warningShown() && std::chrono::steady_clock::now() < deadline) {
        tester.clock.advance(Milliseconds(1000));
        if (tester.warningShown()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(tester.warningShown());
    EXPECT_EQ(tester.printer.Status, ostrel::binding::kDrawerClosed);
    EXPECT_TRUE(tester.watching());

    tester.clock.advance(Milliseconds(1500));
    EXPECT_FALSE(tester.warningShown());
}

// The printer restarted while the warning shows: the polls fail while it is off, and the
// first one after it is back connects again on the same handle, sees the drawer shut and
// closes the warning; the button then pulses the restarted printer's drawer.
TEST(DrawerTesterEndToEnd, PrinterRestartedUnderTheWarning_TheSessionHealsByItself) {
    vp::ServerOptions options;
    options.printer.drawerCloseDelay = std::chrono::milliseconds(0);  // open until the restart
    vp::test::PrinterHost host(options);
    const auto port = ostrel::binding::parsePrinterOption("net:" + host.address());
    ASSERT_TRUE(port);
    DrawerTester tester(*port);
    const ostrel::binding::PrinterHandle handle = tester.printer.PrtHandle;
    ASSERT_GT(handle, 0);
    tester.press();
    tester.clock.advance(Milliseconds(500));
    ASSERT_TRUE(tester.warningShown()) << "status " << tester.printer.Status;

    host.stop();
    for (int second = 0; second < 3; ++second) {
        tester.clock.advance(Milliseconds(1000));
        EXPECT_LT(tester.printer.Status, 0);
        EXPECT_TRUE(tester.warningShown());
    }

    host.start();
    tester.clock.advance(Milliseconds(1000));
    EXPECT_EQ(tester.printer.Status, ostrel::binding::kDrawerClosed);
    EXPECT_FALSE(tester.warningShown());
    EXPECT_TRUE(tester.watching());

    tester.press();
    tester.clock.advance(Milliseconds(500));
    EXPECT_TRUE(tester.warningShown()) << "status " << tester.printer.Status;
    EXPECT_EQ(tester.printer.PrtHandle, handle);
}

}  // namespace
}  // namespace tillbell::test
