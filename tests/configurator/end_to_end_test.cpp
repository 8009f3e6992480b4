// The configurator against the virtual printer over TCP, as started with --printer
// net:ADDRESS: it finds the printer, changes the speed and the density, which the printer
// stores, and prints the self-test page; a printer restarted under it is seen going and
// coming back.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

#include "config_mtxr410.h"
#include "manual_clock.h"
#include "printer/settings_store.h"
#include "printer_host.h"
#include "printer_option.h"

namespace configurator::test {
namespace {

using desktop::Milliseconds;

// The virtual printer host keeps its settings file in a folder of its own under /tmp,
// private to this test program.
std::string storedSettingsFile() {
    for (const auto &entry : std::filesystem::directory_iterator("/tmp")) {
        const auto file = entry.path() / "settings.conf";
        if (entry.path().filename().string().rfind("vp-host-", 0) == 0 && std::filesystem::exists(file)) return file;
    }
    return {};
}

TEST(ConfiguratorEndToEnd, ChangesTheVirtualPrintersStoredSettings) {
    vp::test::PrinterHost host;
    const auto printer = ostrel::binding::parsePrinterOption("net:" + host.address());
    ASSERT_TRUE(printer);
    desktop::test::ManualClock clock;
    ConfigFunctions functions(clock);
    TForm1 form(functions, clock, presenceOf(*printer));
    form.show();

    clock.advance(Milliseconds(TForm1::kMonitorIntervalMs));
    ASSERT_TRUE(form.FConnected);
    EXPECT_EQ(form.findChild<QLabel *>("Label1")->text().toStdString(), "MTX-R410 Conectada Ethernet " + host.address());

    form.findChild<QComboBox *>("CB_Speed")->setEditText("180 mm/s");
    QTest::mouseClick(form.findChild<QPushButton *>("BtnSpeed"), Qt::LeftButton);
    form.findChild<QComboBox *>("CB_Density")->setEditText("Alta");
    QTest::mouseClick(form.findChild<QPushButton *>("BtnDensity"), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QPushButton *>("BtnAutoTest"), Qt::LeftButton);

    EXPECT_FALSE(host.waitForPage(1).empty());

    // Many ticks later the printer is still seen through the monitor's own connection.
    clock.advance(Milliseconds(20 * TForm1::kMonitorIntervalMs));
    EXPECT_TRUE(form.FConnected);
    const vp::PrinterSettings stored = vp::loadSettings(storedSettingsFile());
    EXPECT_EQ(stored.speed, 2);
    EXPECT_EQ(stored.density, 2);
}

// The virtual printer switched off and on under the running window: the status says
// "Desconectada." while there is no connection and connected again once there is one,
// and the session carries the self-test page to the restarted printer. Each call the
// printer refused in between leaves the session to connect again on the next.
TEST(ConfiguratorEndToEnd, PrinterRestartedUnderTheWindow_StatusFollowsAndTheSessionHeals) {
    vp::test::PrinterHost host;
    const auto printer = ostrel::binding::parsePrinterOption("net:" + host.address());
    ASSERT_TRUE(printer);
    desktop::test::ManualClock clock;
    ConfigFunctions functions(clock);
    TForm1 form(functions, clock, presenceOf(*printer));
    form.show();
    const auto &status = *form.findChild<QLabel *>("Label1");
    const auto &settings = *form.findChild<QGroupBox *>("GB_Geral");
    auto *selfTest = form.findChild<QPushButton *>("BtnAutoTest");
    const std::string connected = "MTX-R410 Conectada Ethernet " + host.address();
    const auto tick = [&] { clock.advance(Milliseconds(TForm1::kMonitorIntervalMs)); };
    tick();
    ASSERT_EQ(status.text().toStdString(), connected);

    // Off, and seen at the next tick.
    host.stop();
    tick();
    EXPECT_EQ(status.text().toStdString(), "MTX-R410 Desconectada.");
    EXPECT_FALSE(settings.isEnabled());
    EXPECT_FALSE(form.FConnected);
    tick();
    EXPECT_EQ(status.text().toStdString(), "MTX-R410 Desconectada.");

    host.start();
    tick();
    EXPECT_EQ(status.text().toStdString(), connected);
    EXPECT_TRUE(settings.isEnabled());
    QTest::mouseClick(selfTest, Qt::LeftButton);
    EXPECT_FALSE(host.waitForPage(1).empty());

    // Off while the user presses a button, on again before the next tick: the tick finds
    // the session connected again, on the same handle.
    const auto handle = functions.PrtHandle;
    host.stop();
    QTest::mouseClick(selfTest, Qt::LeftButton);
    host.start();
    tick();
    EXPECT_EQ(status.text().toStdString(), connected);
    EXPECT_EQ(functions.PrtHandle, handle);
    QTest::mouseClick(selfTest, Qt::LeftButton);
    EXPECT_FALSE(host.waitForPage(2).empty());

    // Off under a button press and still off at the tick: "Desconectada." again.
    host.stop();
    QTest::mouseClick(selfTest, Qt::LeftButton);
    tick();
    EXPECT_EQ(status.text().toStdString(), "MTX-R410 Desconectada.");
}

}  // namespace
}  // namespace configurator::test
