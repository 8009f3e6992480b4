// The drawer tester against the virtual printer over TCP, as a technician runs it with
// --printer net:ADDRESS: the pulse opens the virtual drawer, the warning shows, and it
// goes away when the virtual drawer closes by itself.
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

}  // namespace
}  // namespace tillbell::test
