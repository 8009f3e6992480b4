// The configurator's window against the emulated USB printer (product 5720): the initial
// window, the bytes each settings handler sends in order with its waits, the line-spacing
// test (with a regular Cupom.txt and with a FIFO of that name), the factory defaults and
// the self-test page that follows them, the network button.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "config_mtxr410.h"
#include "manual_clock.h"
#include "usb_fixture.h"

namespace configurator::test {
namespace {

using desktop::Milliseconds;
using ostrel::test::Bytes;
using ostrel::test::FakeUsbPrinter;
using Waits = std::vector<Milliseconds>;

const Bytes kEnter = {0x1B, 0x09};
const Bytes kLeave = {0x1B, 0x15};
// Unlike a setting, this goes out alone, without kEnter and kLeave around it.
const Bytes kSelfTest = {0x1D, 0x28, 0x41, 0x02, 0x00, 0x00, 0x02};

Bytes textBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Each test gets its own emulated printer, clock and window, and starts disconnected; a test that
// needs the printer calls connect() first. Time moves only through the manual clock, so the
// handlers' waits are recorded and compared instead of slept.
class SettingsWindow : public ::testing::Test {
protected:
    SettingsWindow() { form.show(); }

    // One full monitor interval is what makes the window look for the printer; anything shorter
    // would leave its state unchanged.
    void tick() { clock.advance(Milliseconds(TForm1::kMonitorIntervalMs)); }
    // The waits made while connecting are thrown away at the end, so that the next takeSleeps()
    // returns only those of the button under test. A failed ASSERT here leaves this helper, not
    // the test that called it.
    void connect() {
        tick();
        ASSERT_TRUE(form.FConnected);
        ASSERT_GT(functions.PrtHandle, 0);
        clock.takeSleeps();
    }
    template <typename Widget>
    Widget &find(const char *name) const {
        Widget *widget = form.findChild<Widget *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }
    // The same, as one stream of bytes.
    Bytes changeBytes(const char *combo, const QString &text, const char *button) {
        // Joining the transfers keeps the line-spacing tests independent of how the text is cut
        // into USB writes.
        Bytes all;
        for (const Bytes &transfer : change(combo, text, button)) all.insert(all.end(), transfer.begin(), transfer.end());
        return all;
    }
    // Chooses or types `text` in the drop-down and presses the button; returns the
    // transfers the printer received meanwhile.
    std::vector<Bytes> change(const char *combo, const QString &text, const char *button) {
        // Remembering the count first lets a test call this repeatedly and get only the new
        // transfers each time.
        const std::size_t before = usb.outTransfers().size();
        auto &box = find<QComboBox>(combo);
        // An editable box takes any text, listed or not, which is how the tests send "on" or
        // "Muito alta". A closed list can only be moved to an existing row.
        if (box.isEditable()) {
            box.setEditText(text);
        } else {
            box.setCurrentIndex(box.findText(text));
        }
        // The click runs the handler before it returns, so its transfers are complete when they
        // are read below.
        QTest::mouseClick(&find<QPushButton>(button), Qt::LeftButton);
        const std::vector<Bytes> all = usb.outTransfers();
        return std::vector<Bytes>(all.begin() + static_cast<long>(before), all.end());
    }

    // Members are built in this order and destroyed in reverse. The form is given functions and
    // clock, so it has to stay after both, and the printer has to exist before anything looks for
    // it.
    FakeUsbPrinter usb{ostrel::test::kPrinterVendor, ostrel::test::kPrinterProduct, FakeUsbPrinter::Layout::Printer};
    desktop::test::ManualClock clock;
    ConfigFunctions functions{clock};
    TForm1 form{functions, clock, usbPresence()};
};

// No tick has happened yet, so this is the window before its first search. The settings are
// disabled without a printer, while the self-test and network buttons stay usable.
TEST_F(SettingsWindow, StartsDisconnectedWithItsControls) {
    EXPECT_EQ(form.windowTitle(), "Olvane - MTX-R410 V1.6  Vorn Diveroroze");
    EXPECT_EQ(form.size(), QSize(533, 696));
    auto &status = find<QLabel>("Label1");
    EXPECT_EQ(status.text(), "MTX-R410 Desconectada");
    EXPECT_EQ(status.palette().color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));
    EXPECT_TRUE(status.font().bold());
    EXPECT_TRUE(status.font().underline());
    EXPECT_FALSE(find<QGroupBox>("GB_Geral").isEnabled());
    EXPECT_FALSE(find<QPushButton>("BntConfigDefault").isEnabled());
    EXPECT_TRUE(find<QPushButton>("BtnAutoTest").isEnabled());
    EXPECT_TRUE(find<QPushButton>("BtnRede").isEnabled());
    // Zero means that nothing has been opened yet; connect() expects a positive handle.
    EXPECT_EQ(functions.PrtHandle, 0);
    EXPECT_TRUE(form.monitor().isEnabled());
    EXPECT_FALSE(find<QComboBox>("CB_USBType").isEditable());
    EXPECT_TRUE(find<QComboBox>("CB_Speed").isEditable());
    EXPECT_EQ(find<QComboBox>("CB_LineSpace").currentText(), "1,0 mm");
    EXPECT_EQ(find<QComboBox>("CB_LineSpace").count(), 10);
    EXPECT_EQ(find<QComboBox>("CB_Density").currentText(), "Media");
    EXPECT_EQ(find<QComboBox>("CB_BuzzerMode").currentText(), "OFF");
    // The file name is joined directly to this folder, so the trailing slash has to be there; the
    // tests that replace Here keep it.
    EXPECT_EQ(form.Here.back(), '/');
}

// One row is one button press: the transfers expected, one entry each, and the waits in order. The
// name becomes part of the test's name, so it must be unique and made of letters and digits.
struct SettingCase {
    const char *name;
    const char *combo;
    const char *text;
    const char *button;
    std::vector<Bytes> sent;
    Waits waits;
};

// GoogleTest uses this to print a failing row by name instead of as raw bytes.
std::ostream &operator<<(std::ostream &out, const SettingCase &c) { return out << c.name; }

// One wait each for entering, setting and leaving; a handler that skips a step also lacks its
// wait.
const Waits kChangeWaits = {Milliseconds(300), Milliseconds(200), Milliseconds(300)};

class SettingChange : public SettingsWindow, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SettingChange, SendsTheMappedValueInConfigurationMode) {
    connect();
    EXPECT_EQ(change(GetParam().combo, QString::fromUtf8(GetParam().text), GetParam().button), GetParam().sent);
    EXPECT_EQ(clock.takeSleeps(), GetParam().waits);
}

// Texts are matched exactly, and an unknown one is handled per setting: "on" in lower case sends
// the buzzer code 0, whereas an unlisted density sends no setting at all, only enter and leave
// with two waits. The speed codes do not follow the speeds: 180 is 2 and 200 is 1.
INSTANTIATE_TEST_SUITE_P(
    Handlers, SettingChange,
    ::testing::Values(
        SettingCase{"UsbVcp", "CB_USBType", "USB VCP", "BtnUSBMode", {kEnter, {0x1B, 0x3A, 0x01}, kLeave}, kChangeWaits},
        SettingCase{"UsbPrinter", "CB_USBType", "USB: Printer", "BtnUSBMode", {kEnter, {0x1B, 0x3A, 0x00}, kLeave}, kChangeWaits},
        SettingCase{"BuzzerOn", "CB_BuzzerMode", "ON", "BtnBuzzer", {kEnter, {0x1B, 0x1F, 0x01}, kLeave}, kChangeWaits},
        SettingCase{"BuzzerError", "CB_BuzzerMode", "ERROR", "BtnBuzzer", {kEnter, {0x1B, 0x1F, 0x02}, kLeave}, kChangeWaits},
        SettingCase{"BuzzerOnInLowerCaseIsOff", "CB_BuzzerMode", "on", "BtnBuzzer", {kEnter, {0x1B, 0x1F, 0x00}, kLeave}, kChangeWaits},
        SettingCase{"Speed140", "CB_Speed", "140 mm/s", "BtnSpeed", {kEnter, {0x1B, 0x1E, 0x00}, kLeave}, kChangeWaits},
        SettingCase{"Speed180IsCode2", "CB_Speed", "180 mm/s", "BtnSpeed", {kEnter, {0x1B, 0x1E, 0x02}, kLeave}, kChangeWaits},
        SettingCase{"Speed200IsCode1", "CB_Speed", "200 mm/s", "BtnSpeed", {kEnter, {0x1B, 0x1E, 0x01}, kLeave}, kChangeWaits},
        SettingCase{"ReprintOn", "CB_Reprint", "ON", "BtnReprint", {kEnter, {0x1B, 0x2A, 0x01}, kLeave}, kChangeWaits},
        SettingCase{"NearPaperOff", "CB_NearPaper", "OFF", "BtnNearPaper", {kEnter, {0x1B, 0x35, 0x00}, kLeave}, kChangeWaits},
        SettingCase{"Font9x17", "CB_FontSize", "09x17 dots", "BtnFontSize", {kEnter, {0x1B, 0x21, 0x01}, kLeave}, kChangeWaits},
        SettingCase{"DensityHigh", "CB_Density", "Alta", "BtnDensity", {kEnter, {0x1B, 0xFD, 0x02}, kLeave}, kChangeWaits},
        SettingCase{"DensityNobodyListed", "CB_Density", "Muito alta", "BtnDensity", {kEnter, kLeave},
                    {Milliseconds(300), Milliseconds(300)}}),
    [](const ::testing::TestParamInfo<SettingCase> &row) { return std::string(row.param.name); });

// Typed text is compared as typed, also after Enter: no completion, nothing added.
TEST_F(SettingsWindow, TypedTextAndEnter_IsSentAsTyped) {
    connect();
    auto &buzzer = find<QComboBox>("CB_BuzzerMode");
    // The box starts with OFF in it; without the selection the typed letters would be added to
    // that text.
    buzzer.lineEdit()->selectAll();
    QTest::keyClicks(buzzer.lineEdit(), "on");
    QTest::keyClick(buzzer.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(buzzer.currentText(), "on");
    // By default an editable QComboBox adds typed text to its list on Enter, so the count shows
    // that this is switched off.
    EXPECT_EQ(buzzer.count(), 3);
    QTest::mouseClick(&find<QPushButton>("BtnBuzzer"), Qt::LeftButton);
    // Connecting sends no bytes, so the whole list of transfers can be compared.
    EXPECT_EQ(usb.outTransfers(), (std::vector<Bytes>{kEnter, {0x1B, 0x1F, 0x00}, kLeave}));
}

// A setting that fails leaves configuration mode only where the handler always leaves it.
TEST_F(SettingsWindow, FailedSetting_LeavesConfigurationModeOnlyForTheAlwaysLeavingHandlers) {
    connect();
    // One transfer still gets through, so entering succeeds and the setting itself stalls.
    usb.setFaultAfter(FakeUsbPrinter::Fault::Stall, 1);
    change("CB_Reprint", "ON", "BtnReprint");
    // The missing last 300 shows that this handler gave up without trying to leave.
    EXPECT_EQ(clock.takeSleeps(), (Waits{Milliseconds(300), Milliseconds(200)}));

    // The first fault is cleared so that the buzzer's enter command gets through before the next
    // stall.
    usb.setFault(FakeUsbPrinter::Fault::None);
    usb.setFaultAfter(FakeUsbPrinter::Fault::Stall, 1);
    change("CB_BuzzerMode", "ON", "BtnBuzzer");
    // All three waits are there: the buzzer handler goes on to the leave step although its setting
    // failed.
    EXPECT_EQ(clock.takeSleeps(), kChangeWaits);
}

TEST_F(SettingsWindow, NoConfigurationMode_SendsNothingMore) {
    connect();
    // Here the very first transfer stalls, so the handler stops after the wait for entering and
    // tries neither the setting nor leaving.
    usb.setFault(FakeUsbPrinter::Fault::Stall);
    change("CB_Speed", "200 mm/s", "BtnSpeed");
    EXPECT_EQ(clock.takeSleeps(), Waits{Milliseconds(300)});
}

TEST_F(SettingsWindow, LineSpacingTest_SpacingTextReceiptAndCut) {
    connect();
    const std::string here = "/tmp/olvane-here/";
    std::filesystem::create_directories(here);
    form.Here = here;
    const std::string text = "TESTE DE IMPRESSAO - Espaco entre Linhas: 4,0 mm";

    Bytes all = changeBytes("CB_LineSpace", "4,0 mm", "BtnLineSpace");
    // The spacing codes in these tests fit eight steps to the millimetre: 4,0 mm gives 32 (0x20),
    // 2,0 mm gives 16 (0x10), and 0,6 mm gives 4.8, rounded to 5.
    Bytes expected = {0x1B, 0x33, 0x20};
    const Bytes line = textBytes(text);
    expected.insert(expected.end(), line.begin(), line.end());
    // Seven lines of feed come before the cut. The tighter the spacing, the more lines are fed: 15
    // at 2,0 mm and 47 at 0,6 mm.
    expected.insert(expected.end(), {0x1B, 0x64, 0x07, 0x1D, 0x56, 0x01});
    EXPECT_EQ(all, expected);
    // The 100 belongs to the spacing command and the 800 to the printing; without a spacing
    // command only the 800 is left.
    EXPECT_EQ(clock.takeSleeps(), (Waits{Milliseconds(100), Milliseconds(800)}));

    // With Cupom.txt beside the program, it goes between the text and the cut.
    std::ofstream(here + "Cupom.txt", std::ios::binary) << "CUPOM\n";
    // The stream above is a temporary that closes at the end of its statement, so the file is
    // complete on disk before the button is pressed.
    all = changeBytes("CB_LineSpace", "0,6 mm", "BtnLineSpace");
    expected = {0x1B, 0x33, 0x05};
    const Bytes shorter = textBytes("TESTE DE IMPRESSAO - Espaco entre Linhas: 0,6 mm");
    expected.insert(expected.end(), shorter.begin(), shorter.end());
    expected.insert(expected.end(), {'C', 'U', 'P', 'O', 'M', '\n', 0x1B, 0x64, 0x2F, 0x1D, 0x56, 0x01});
    EXPECT_EQ(all, expected);
}

// A FIFO named Cupom.txt is no test text: the test goes on at once without it. Opened as a
// file it would hold the window until someone wrote to the pipe; the test plays that
// writer after a few seconds, so that such a fault fails the test instead of hanging it.
TEST_F(SettingsWindow, LineSpacingTestWithAFifoNamedCupom_SendsNoFileAndDoesNotWait) {
    connect();
    const std::string here = "/tmp/olvane-fifo/";
    std::filesystem::create_directories(here);
    form.Here = here;
    const std::string fifo = here + "Cupom.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
    // Written only by the thread and read only after join(), so it needs no lock for the reading.
    bool neededAWriter = false;
    std::thread writer([&] {
        std::unique_lock lock(mutex);
        // The condition is also checked before waiting, so a handler that returns before this
        // thread gets here is not missed. After five seconds without a return the thread goes on
        // as the writer.
        if (done.wait_for(lock, std::chrono::seconds(5), [&] { return returned; })) return;
        neededAWriter = true;
        // Straight to the kernel: the USB emulation's open() holds a lock of its own
        // while the window's open waits for a writer.
        const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        // A non-blocking open for writing fails when nobody has the FIFO open for reading, so this
        // thread cannot get stuck itself.
        if (fd >= 0) {
            (void)!write(fd, "FIFO\n", 5);
            // Closing the last writer gives the reader its end of file and so releases a handler
            // that is still reading.
            close(fd);
        }
    });
    const Bytes all = changeBytes("CB_LineSpace", "2,0 mm", "BtnLineSpace");
    {
        // The flag changes under the mutex, so the change cannot fall between the thread's check
        // and its going to sleep, where the notification would be lost.
        std::lock_guard lock(mutex);
        returned = true;
    }
    done.notify_all();
    // The thread uses this function's local variables, so it has to end before they are read or go
    // out of scope.
    writer.join();

    EXPECT_FALSE(neededAWriter) << "the line-spacing test waited on the FIFO";
    Bytes expected = {0x1B, 0x33, 0x10};
    const Bytes line = textBytes("TESTE DE IMPRESSAO - Espaco entre Linhas: 2,0 mm");
    expected.insert(expected.end(), line.begin(), line.end());
    expected.insert(expected.end(), {0x1B, 0x64, 0x0F, 0x1D, 0x56, 0x01});
    EXPECT_EQ(all, expected);
}

TEST_F(SettingsWindow, LineSpacingTestWithAnUnlistedText_SendsNoSpacingAndFeedsSeven) {
    connect();
    // A folder that does not exist guarantees that no Cupom.txt gets into the expected bytes.
    form.Here = "/nonexistent/";
    const Bytes all = changeBytes("CB_LineSpace", "", "BtnLineSpace");
    Bytes expected = textBytes("TESTE DE IMPRESSAO - Espaco entre Linhas: ");
    // Without a known spacing the feed is seven lines, the same as for 4,0 mm.
    expected.insert(expected.end(), {0x1B, 0x64, 0x07, 0x1D, 0x56, 0x01});
    EXPECT_EQ(all, expected);
    EXPECT_EQ(clock.takeSleeps(), Waits{Milliseconds(800)});
}

TEST_F(SettingsWindow, FactoryDefaults_ThenASelfTestPageOnTheNextTick) {
    connect();
    const auto firstHandle = functions.PrtHandle;
    QTest::mouseClick(&find<QPushButton>("BntConfigDefault"), Qt::LeftButton);

    const std::vector<Bytes> sent = usb.outTransfers();
    // Eleven transfers are enter, nine settings and leave. ASSERT stops the test here, because the
    // lines below index into the list.
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_EQ(sent.front(), kEnter);
    EXPECT_EQ(sent[1], (Bytes{0x1B, 0x1B, 0x04, 'V', 'O', 'R', 'N'}));
    EXPECT_EQ(sent.back(), kLeave);
    // Twelve waits in all: 300 for entering and for leaving, 200 for each of the nine settings,
    // and one more 200 at the end.
    Waits waits(11, Milliseconds(200));
    waits.front() = waits.back() = Milliseconds(300);
    waits.push_back(Milliseconds(200));
    EXPECT_EQ(clock.takeSleeps(), waits);
    // The handler gives up the connection and leaves ENDED_Config set. The next tick connects
    // again, prints the page and clears the flag, so the page is not repeated.
    EXPECT_FALSE(form.FConnected);
    EXPECT_TRUE(form.ENDED_Config);

    tick();
    EXPECT_TRUE(form.FConnected);
    // A larger handle proves that the printer was really opened again and the old handle not
    // reused.
    EXPECT_GT(functions.PrtHandle, firstHandle);
    EXPECT_FALSE(form.ENDED_Config);
    EXPECT_EQ(usb.outTransfers().back(), kSelfTest);
    EXPECT_EQ(usb.outTransfers().size(), 12u);
}

TEST_F(SettingsWindow, FactoryDefaultsWithThePrinterGone_SendTheirPageOnTheOldHandleOnce) {
    connect();
    QTest::mouseClick(&find<QPushButton>("BntConfigDefault"), Qt::LeftButton);
    // Unplugging between the click and the tick leaves the request for the page pending with no
    // printer to connect to.
    usb.unplug();
    tick();
    EXPECT_FALSE(form.FConnected);
    // The flag is cleared even though the page could not be sent, so later ticks do not try again.
    // The log line below shows that the one write was attempted and failed.
    EXPECT_FALSE(form.ENDED_Config);
    EXPECT_TRUE(ostrel::test::logHas("Kvex_usb_write err:-3\n"));
}

TEST_F(SettingsWindow, SelfTestButton_PrintsTheStatusPage) {
    // Before the first connection the handle is 0, which opens nothing.
    QTest::mouseClick(&find<QPushButton>("BtnAutoTest"), Qt::LeftButton);
    EXPECT_TRUE(usb.outTransfers().empty());
    connect();
    QTest::mouseClick(&find<QPushButton>("BtnAutoTest"), Qt::LeftButton);
    EXPECT_EQ(usb.outTransfers(), std::vector<Bytes>{kSelfTest});
}

TEST_F(SettingsWindow, NetworkButton_AsksAndShowsTheDialogOnYes) {
    QWidget dialog;
    form.setNetworkDialog(&dialog);
    // No comes first, because the dialog stays visible once Yes has shown it.
    for (auto [answer, shown] : {std::pair{QMessageBox::No, false}, std::pair{QMessageBox::Yes, true}}) {
        QString question;
        QString title;
        // The message box holds the click below until it is answered, so the answer is queued
        // beforehand and runs inside the box's own event loop. The answer is copied into the
        // capture under a new name because C++17 does not allow a structured binding to be
        // captured directly.
        QTimer::singleShot(0, [&, button = answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            question = box->text();
            title = box->windowTitle();
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        });
        QTest::mouseClick(&find<QPushButton>("BtnRede"), Qt::LeftButton);
        EXPECT_EQ(question, QString::fromUtf8(
                                "Para configurar os Parâmetros de rede, A impressora deve estar Conectada pela porta ETH."));
        EXPECT_EQ(title, "Aviso");
        EXPECT_EQ(dialog.isVisible(), shown);
    }
}

}  // namespace
}  // namespace configurator::test
