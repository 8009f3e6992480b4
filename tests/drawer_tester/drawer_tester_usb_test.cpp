// The drawer tester as a real window against the emulated USB printer, whose drawer the
// test opens and closes: the pulse, the watch, the warning and its blink, failures.
#include <atomic>

#include <gtest/gtest.h>

#include "drawer_window.h"
#include "printer_option.h"
#include "usb_fixture.h"

namespace tillbell::test {
namespace {

using ostrel::test::Bytes;
using ostrel::test::FakeUsbPrinter;

// The tests compare whole transfers with these, so a pulse or a status request must go out as one
// transfer with nothing added.
const Bytes kPulse = {0x1B, 0x70, 0x01, 0x05, 0x05};
const Bytes kStatusRequest = {0x10, 0x04, 0x01};

// What the emulated printer reports at the next status request. Garbled stands for a reply that
// the tester takes as a failed query, leaving a negative Status.
enum class Drawer { Closed, Open, Garbled };

class DrawerTesterUsb : public ::testing::Test {
protected:
    DrawerTesterUsb() {
        // The callback reads drawer at each request, so a test changes the next poll's answer just
        // by assigning it. It is registered after tester has opened the printer, which works
        // because opening sends no request.
        usb.answerOn(kStatusRequest, [this] {
            switch (drawer.load()) {
                case Drawer::Closed: return Bytes{0x16};
                case Drawer::Open: return Bytes{0x12};
                case Drawer::Garbled: break;
            }
            return Bytes{0x00};  // not a status byte
        });
    }

    // Counts the status requests sent since the fixture was built. Tests compare two readings to
    // prove that polling has stopped.
    int statusQueries() const {
        int count = 0;
        for (const Bytes &transfer : usb.outTransfers()) count += transfer == kStatusRequest ? 1 : 0;
        return count;
    }

    // Presses the button and lets the 500 ms after it pass.
    void pressAndWait() {
        tester.press();
        // takeSleeps() clears the record, so each call checks its own press for exactly one sleep.
        // The sleep fires no timers; the first poll comes only when the test advances the clock.
        EXPECT_EQ(tester.clock.takeSleeps(), std::vector<Milliseconds>{Milliseconds(500)});
    }

    // The drawer open, a press and the first poll: true when the warning then shows.
    bool warningAfterPress() {
        // The drawer has to be open before the clock reaches the poll. The result is returned, not
        // asserted here, because an ASSERT in a helper would leave only the helper and let the
        // test run on.
        drawer = Drawer::Open;
        pressAndWait();
        tester.clock.advance(Milliseconds(500));
        return tester.warningShown();
    }

    // usb is declared before tester so that the printer is on the bus when the tester opens it,
    // and is still there when the tester is destroyed.
    FakeUsbPrinter usb{ostrel::test::kPrinterVendor, ostrel::test::kPrinterProduct, FakeUsbPrinter::Layout::Printer};
    std::atomic<Drawer> drawer = Drawer::Closed;
    DrawerTester tester{ostrel::binding::defaultPrinter()};
};

TEST_F(DrawerTesterUsb, Start_OpensTheUsbPrinterAndSaysSo) {
    EXPECT_GT(tester.printer.PrtHandle, 0);
    EXPECT_EQ(tester.F_Gaveta->windowTitle(), "Teste de gaveta");
    EXPECT_EQ(tester.F_Gaveta->size(), QSize(324, 242));
    EXPECT_EQ(tester.button().text(), "Abrir Gaveta");
    EXPECT_EQ(tester.button().size(), QSize(264, 161));
    EXPECT_TRUE(tester.button().font().bold());
    EXPECT_TRUE(tester.label().isVisible());
    EXPECT_EQ(tester.label().text(), " Impressora localizada e iniciada");
    EXPECT_EQ(tester.label().palette().color(QPalette::WindowText), QColor(0x00, 0xFF, 0x00));
    EXPECT_TRUE(tester.label().font().bold());
    EXPECT_TRUE(tester.label().font().italic());
    EXPECT_FALSE(tester.watching());
    EXPECT_FALSE(tester.warningShown());
    // Opening alone sends the printer nothing, so later tests can compare the full list of
    // transfers.
    EXPECT_EQ(usb.outTransfers(), std::vector<Bytes>{});
}

TEST_F(DrawerTesterUsb, Press_PulsesPinFiveWaitsAndStartsTheWatch) {
    pressAndWait();
    EXPECT_EQ(usb.outTransfers(), std::vector<Bytes>{kPulse});
    EXPECT_TRUE(tester.watching());

    // At one poll per 500 ms, 2000 ms give 4 requests.
    tester.clock.advance(Milliseconds(2000));
    EXPECT_EQ(statusQueries(), 4);
    EXPECT_FALSE(tester.warningShown());
}

TEST_F(DrawerTesterUsb, DrawerOpen_WarningShowsAtTheFirstPoll) {
    drawer = Drawer::Open;
    pressAndWait();
    tester.clock.advance(Milliseconds(499));
    EXPECT_FALSE(tester.warningShown());

    tester.clock.advance(Milliseconds(1));
    EXPECT_TRUE(tester.warningShown());
    EXPECT_EQ(tester.warningLabel().text(), "GAVETA ABERTA");
    // The warning takes over from the watch: the status timer stops and the blink timer, which
    // also checks the drawer, runs at one second.
    EXPECT_FALSE(tester.watching());
    EXPECT_TRUE(tester.blinking());
    EXPECT_EQ(tester.F_Warning->size(), QSize(905, 262));
    EXPECT_TRUE(tester.F_Warning->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(tester.warningLabel().font().pixelSize(), 64);
}

TEST_F(DrawerTesterUsb, Warning_BlinksBlackAndWhiteOnRedOnceASecond) {
    ASSERT_TRUE(warningAfterPress());

    const QRgb red = qRgb(255, 0, 0), black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    // The text is black in seconds 0 and 2 and white in 1 and 3. More than half of the window,
    // 118555 of 237110 pixels, must be red, and the other text colour must be absent altogether.
    // The 999 ms step shows that nothing changes early; the last millisecond brings the flip.
    for (int second = 0; second < 4; ++second) {
        SCOPED_TRACE(second);
        const bool blackText = second % 2 == 0;
        EXPECT_GT(tester.warningPixels(red), 905 * 262 / 2);
        EXPECT_GT(tester.warningPixels(blackText ? black : white), 500);
        EXPECT_EQ(tester.warningPixels(blackText ? white : black), 0);
        tester.clock.advance(Milliseconds(999));
        EXPECT_EQ(tester.warningPixels(blackText ? white : black), 0);
        tester.clock.advance(Milliseconds(1));
    }
    EXPECT_TRUE(tester.warningShown());
}

TEST_F(DrawerTesterUsb, DrawerClosed_WarningClosesAndTheWatchGoesOn) {
    ASSERT_TRUE(warningAfterPress());

    // Closed and opened again between two checks: the warning stays.
    drawer = Drawer::Closed;
    // The warning checks once every 1000 ms. The drawer is shut only for the first 400 ms and open
    // again when the check comes at 400 + 600, so the closing goes unseen.
    tester.clock.advance(Milliseconds(400));
    drawer = Drawer::Open;
    tester.clock.advance(Milliseconds(600));
    EXPECT_TRUE(tester.warningShown());

    drawer = Drawer::Closed;
    tester.clock.advance(Milliseconds(1000));
    EXPECT_FALSE(tester.warningShown());
    EXPECT_FALSE(tester.blinking());
    // Closing the drawer hands the polling back to the status timer, so the next opening needs no
    // press and shows after 500 ms, not 1000.
    EXPECT_TRUE(tester.watching());

    // Opened by hand: the warning is back within one poll.
    drawer = Drawer::Open;
    tester.clock.advance(Milliseconds(500));
    EXPECT_TRUE(tester.warningShown());
}

// A failed query counts neither as open nor as closed. Three failed polls in 1500 ms leave the
// watch running without a warning, and three failed checks in 3000 ms leave a shown warning up and
// blinking.
TEST_F(DrawerTesterUsb, FailedStatusQueries_ChangeNothing) {
    drawer = Drawer::Garbled;
    pressAndWait();
    tester.clock.advance(Milliseconds(1500));
    EXPECT_LT(tester.printer.Status, 0);
    EXPECT_FALSE(tester.warningShown());
    EXPECT_TRUE(tester.watching());

    drawer = Drawer::Open;
    tester.clock.advance(Milliseconds(500));
    ASSERT_TRUE(tester.warningShown());
    drawer = Drawer::Garbled;
    tester.clock.advance(Milliseconds(3000));
    EXPECT_TRUE(tester.warningShown());
    EXPECT_TRUE(tester.blinking());
}

TEST_F(DrawerTesterUsb, PrinterUnpluggedMidWatch_TheWatchGoesOn) {
    pressAndWait();
    tester.clock.advance(Milliseconds(500));
    usb.unplug();
    // Four polls fail here after one that succeeded, and the timer stays enabled through them.
    tester.clock.advance(Milliseconds(2000));
    EXPECT_LT(tester.printer.Status, 0);
    EXPECT_TRUE(tester.watching());
    EXPECT_FALSE(tester.warningShown());

    // The button still pulses (and fails quietly).
    tester.press();
    // The handle is still held, so the press goes through its usual 500 ms wait even though the
    // pulse fails. Without a printer from the start there is no wait.
    EXPECT_EQ(tester.clock.takeSleeps(), std::vector<Milliseconds>{Milliseconds(500)});
}

TEST_F(DrawerTesterUsb, PressDuringTheWarning_PulsesAgainAndTheNextOpenPollStopsTheWatch) {
    ASSERT_TRUE(warningAfterPress());

    pressAndWait();
    // The pulse is the last transfer because the sleep lets no poll run before this check.
    EXPECT_EQ(usb.outTransfers().back(), kPulse);
    // Now both timers run, as the press restarts the watch while the warning still blinks. The
    // next poll that finds the drawer open stops the watch and leaves the warning to go on alone.
    EXPECT_TRUE(tester.watching());
    tester.clock.advance(Milliseconds(500));
    EXPECT_TRUE(tester.warningShown());
    EXPECT_TRUE(tester.blinking());
    EXPECT_FALSE(tester.watching());
}

TEST_F(DrawerTesterUsb, WarningClosedByTheUser_LeavesNoWatchUntilTheNextPress) {
    ASSERT_TRUE(warningAfterPress());

    // The watch already stopped when the warning appeared, and closing the window stops the blink
    // timer. No timer is then left to query the printer, so the count stays the same over 5000 ms.
    tester.F_Warning->close();
    EXPECT_FALSE(tester.blinking());
    const int queries = statusQueries();
    tester.clock.advance(Milliseconds(5000));
    EXPECT_EQ(statusQueries(), queries);
    EXPECT_FALSE(tester.warningShown());
}

TEST(DrawerTesterNoPrinter, LabelTurnsRedAndTheButtonDoesNothing) {
    // The empty bus has to be in place before the tester is built, because the tester looks for
    // its printer while it is constructed.
    auto bus = FakeUsbPrinter::emptyBus();
    DrawerTester tester{ostrel::binding::defaultPrinter()};
    EXPECT_LT(tester.printer.PrtHandle, 0);
    EXPECT_TRUE(tester.label().isVisible());
    EXPECT_EQ(tester.label().text(), QString::fromUtf8("Impressora Não localizada!!"));
    EXPECT_EQ(tester.label().palette().color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));

    tester.press();
    // No recorded sleep means that the press returned before the wait that follows a pulse, and
    // the watch was not started either.
    EXPECT_TRUE(tester.clock.takeSleeps().empty());
    EXPECT_FALSE(tester.watching());
    tester.clock.advance(Milliseconds(5000));
    EXPECT_FALSE(tester.warningShown());
}

}  // namespace
}  // namespace tillbell::test
