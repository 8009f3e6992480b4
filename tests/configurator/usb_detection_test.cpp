// USB detection and the connection monitor against umockdev test beds: which device is
// the printer, which serial port a virtual COM printer has, and what the monitor shows
// and opens as printers come, go and change between ticks.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config_functions.h"
#include "config_mtxr410.h"
#include "manual_clock.h"
#include "test_log.h"
#include "usb_bed.h"

namespace configurator::test {
namespace {

using desktop::Milliseconds;

struct Device {
    const char *name;
    const char *vendor;
    const char *product;
    const char *tty;
};

struct DetectionCase {
    const char *name;
    std::vector<Device> devices;
    bool present;
    std::string port;
};

std::ostream &operator<<(std::ostream &out, const DetectionCase &c) { return out << c.name; }

class Detection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, FindsTheFirstMatchingDeviceAndItsPort) {
    UsbBed bed;
    for (const Device &device : GetParam().devices) bed.add(device.name, device.vendor, device.product, device.tty);
    std::string COMPort = "stale";
    EXPECT_EQ(USBDetect_MTXR410(COMPort), GetParam().present);
    EXPECT_EQ(COMPort, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(
    Buses, Detection,
    ::testing::Values(
        DetectionCase{"Empty", {}, false, ""},
        DetectionCase{"OtherDevices", {{"1-1", "1d6b", "0002", ""}, {"1-2", "0483", "5721", ""}, {"1-3", "0484", "5720", ""}}, false, ""},
        DetectionCase{"PrinterClass", {{"1-1", "0483", "5720", ""}}, true, ""},
        DetectionCase{"VirtualCom", {{"2-3", "0483", "5740", "ttyACM0"}}, true, "/dev/ttyACM0"},
        DetectionCase{"VirtualComWithoutPort", {{"2-3", "0483", "5740", ""}}, true, ""},
        DetectionCase{"FirstOfTwoWins", {{"1-2", "0483", "5720", ""}, {"1-1", "0483", "5740", "ttyACM3"}}, true, "/dev/ttyACM3"},
        DetectionCase{"FirstOfTwoWinsOtherWay", {{"1-1", "0483", "5720", ""}, {"1-2", "0483", "5740", "ttyACM3"}}, true, ""}),
    [](const ::testing::TestParamInfo<DetectionCase> &row) { return std::string(row.param.name); });

// The monitor on a bed whose devices cannot be opened: what it shows, and each open it
// tries, counted from the SDK's log.
class Monitor : public ::testing::Test {
protected:
    void SetUp() override { ostrel::test::clearLog(); }

    int usbOpens() const {
        const auto texts = ostrel::test::logTexts();
        return static_cast<int>(std::count(texts.begin(), texts.end(), "KVEXHWPrinter Kvex_usb_open() begin..."));
    }
    void tick() { clock.advance(Milliseconds(TForm1::kMonitorIntervalMs)); }
    QLabel &status() const { return *form.findChild<QLabel *>("Label1"); }
    bool settingsEnabled() const { return form.findChild<QGroupBox *>("GB_Geral")->isEnabled(); }
    bool defaultsEnabled() const { return form.findChild<QPushButton *>("BntConfigDefault")->isEnabled(); }

    UsbBed bed;
    desktop::test::ManualClock clock;
    ConfigFunctions functions{clock};
    TForm1 form{functions, clock, usbPresence()};
};

TEST_F(Monitor, PrinterComesAndGoes) {
    EXPECT_EQ(status().text(), "MTX-R410 Desconectada");
    tick();
    EXPECT_FALSE(form.FConnected);
    EXPECT_EQ(usbOpens(), 0);

    const std::string printer = bed.add("1-1", "0483", "5720");
    tick();
    EXPECT_TRUE(form.FConnected);
    EXPECT_EQ(status().text(), "MTX-R410 Conectada USB");
    EXPECT_EQ(status().palette().color(QPalette::WindowText), QColor(0x00, 0xFF, 0x00));
    EXPECT_TRUE(settingsEnabled());
    EXPECT_TRUE(defaultsEnabled());
    EXPECT_EQ(usbOpens(), 1);
    // The open failed (nothing answers on this bed) and the window shows it connected.
    EXPECT_LT(functions.PrtHandle, 0);

    tick();
    EXPECT_EQ(usbOpens(), 1);

    bed.remove(printer);
    tick();
    EXPECT_FALSE(form.FConnected);
    EXPECT_EQ(status().text(), "MTX-R410 Desconectada.");
    EXPECT_EQ(status().palette().color(QPalette::WindowText), QColor(0xA8, 0x00, 0x00));
    EXPECT_FALSE(settingsEnabled());
    EXPECT_FALSE(defaultsEnabled());
}

TEST_F(Monitor, VirtualComPrinterOpensOnItsSerialPort) {
    bed.add("2-3", "0483", "5740", "ttyACM7");
    tick();
    EXPECT_EQ(status().text(), "MTX-R410 Conectada VCP /dev/ttyACM7");
    EXPECT_EQ(functions.PrtHandle, ostrel::binding::kPortNotOpened);
    EXPECT_TRUE(ostrel::test::logHas("Kvex_serial_open() fail ret=-1\n"));
    EXPECT_EQ(usbOpens(), 0);
}

TEST_F(Monitor, ChangesBetweenTwoTicks_CauseNoTransitionAndNoNewOpen) {
    std::string printer = bed.add("1-1", "0483", "5720");
    tick();
    ASSERT_TRUE(form.FConnected);
    const auto handle = functions.PrtHandle;

    // Removed and attached again, then swapped to the other product id: no tick sees it gone.
    bed.remove(printer);
    printer = bed.add("1-1", "0483", "5720");
    tick();
    bed.remove(printer);
    bed.add("1-1", "0483", "5740", "ttyACM0");
    tick();

    EXPECT_TRUE(form.FConnected);
    EXPECT_EQ(status().text(), "MTX-R410 Conectada USB");
    EXPECT_EQ(functions.PrtHandle, handle);
    EXPECT_EQ(usbOpens(), 1);
    EXPECT_FALSE(ostrel::test::logHas("Kvex_serial_open() fail ret=-1\n"));
}

}  // namespace
}  // namespace configurator::test
