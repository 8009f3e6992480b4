// Olvane.exe under Wine on a virtual X display, against the virtual printer: the status
// text and its colour on the screen while no printer answers, while a network printer is
// connected and while a virtual COM printer (seen through the registry, on COM9) comes
// and goes; a setting changed over each line stored by the printer; the line-spacing test
// with Cupom.txt beside the program; the factory defaults and the self-test page after
// them; the network dialog reading and saving the printer's web page; the command line.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "network_params.h"
#include "olvane_process.h"
#include "registered_device.h"

namespace configurator::test {
namespace {

namespace look = description;

// Bold text of 18 pixels leaves far more than this many pixels of its exact colour.
constexpr int kTextPixels = 20;

// Used on both sides of a comparison, so that it does not depend on where a dialog breaks its
// message into lines.
std::wstring withoutLineBreaks(std::wstring text) {
    std::erase(text, L'\r');
    std::erase(text, L'\n');
    return text;
}

// This reports the control's own state, not that of its parent. A control inside a disabled group
// can still count as enabled, which is why the tests check the group and its controls separately.
bool enabled(HWND control) { return IsWindowEnabled(control) != FALSE; }

// The index counts from 0. CB_SETCURSEL changes the selection without sending the parent a
// selection notice, so a chosen value takes effect only through the button pressed afterwards.
void choose(HWND dropDown, int index) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(dropDown, CB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG, 5000, &result);
}

// Waits for a message dialog, takes its message and answers it with the button captioned
// `answer`.
std::wstring answerMessage(const char *answer) {
    HWND dialog = nullptr;
    if (!waitFor([&] { return (dialog = visibleWindow(L"TMessageForm")) != nullptr; })) return L"(no message)";
    // The text is read before the button is pressed, because the dialog is gone afterwards. The
    // last wait keeps a following call from finding this same dialog again.
    const std::wstring message = messageOf(dialog);
    press(buttonOf(dialog, widen(answer)));
    waitFor([&] { return visibleWindow(L"TMessageForm") == nullptr; });
    return message;
}

// The members are built before SetUp, so the environment is already known there. Olvane is ended
// by its member's destructor even when an ASSERT leaves a test early, and after the locals of the
// test body, such as a registered device, are gone.
class OlvaneTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so these tests need both the printer's
    // host and its web address. The command line test is outside the fixture and runs without
    // them.
    void SetUp() override {
        if (host_.empty() || web_.empty()) GTEST_SKIP() << "run through with_web_printer.sh on an X display";
    }
    bool statusIs(const std::string &text) { return textOf(olvane_.control(look::kLabel1)) == widen(text); }
    // The label's text can change before it is painted, so the colour is polled and not read once.
    bool statusShowsIn(look::Rgb colour) {
        return waitFor([&] { return pixelsOfColour(olvane_.control(look::kLabel1), colour) > kTextPixels; });
    }

    const std::string host_ = environment("OSTREL_VP_HOST");
    const std::string web_ = environment("OSTREL_VP_WEB");
    Olvane olvane_;
};

// Help ends with status 0. A printer that cannot be parsed and an unknown option both end with 2,
// and the bad printer is named in the output.
TEST(OlvaneCommandLine, HelpAndAPrinterThatIsNone) {
    const Finished help = runToEnd(L"--help");
    EXPECT_EQ(help.status, 0u);
    EXPECT_NE(help.output.find("usage: Olvane [--printer PRINTER]"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("net:HOST"), std::string::npos) << help.output;
    const Finished wrong = runToEnd(L"--printer paper:tray");
    EXPECT_EQ(wrong.status, 2u);
    EXPECT_NE(wrong.output.find("Olvane: not a printer: paper:tray"), std::string::npos) << wrong.output;
    EXPECT_EQ(runToEnd(L"--colour blue").status, 2u);
}

TEST_F(OlvaneTest, NoPrinter_StartsDisconnectedInRedWithTheSettingsDisabled) {
    // Nothing listens on port 9100 of this address.
    HWND main = olvane_.start(L"--printer net:127.0.0.254");
    ASSERT_NE(main, nullptr);
    RECT client{};
    // A client rectangle starts at 0,0, so right and bottom are its width and height. Borders and
    // caption do not count.
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, look::kForm1.clientWidth);
    EXPECT_EQ(client.bottom, look::kForm1.clientHeight);

    ASSERT_TRUE(waitFor([&] { return statusIs(look::kStatusAtStart); }));
    EXPECT_TRUE(statusShowsIn(look::kStatusAtStartColour));
    // Read once, after the start colour has been seen on the screen. A single pixel of the
    // connected colour would fail it.
    EXPECT_EQ(pixelsOfColour(olvane_.control(look::kLabel1), look::kStatusConnectedColour), 0);
    EXPECT_FALSE(enabled(olvane_.control(look::kGB_Geral)));
    EXPECT_FALSE(enabled(olvane_.control("CB_Speed")));
    EXPECT_FALSE(enabled(olvane_.control("BtnSpeed")));
    EXPECT_FALSE(enabled(olvane_.control(look::kBntConfigDefault)));
    EXPECT_TRUE(enabled(olvane_.control(look::kBtnAutoTest)));
    EXPECT_TRUE(enabled(olvane_.control(look::kBtnRede)));
    // Only the USB class takes no typed text.
    EXPECT_EQ(GetWindowLongW(olvane_.control("CB_USBType"), GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    // The two low style bits hold the kind of combo box: 2 has an edit field with a list, 3 has
    // the list alone.
    EXPECT_EQ(GetWindowLongW(olvane_.control("CB_Speed"), GWL_STYLE) & 3, CBS_DROPDOWN);
    // These are the choices shown before any printer has answered.
    EXPECT_EQ(textOf(olvane_.control("CB_LineSpace")), L"1,0 mm");
    EXPECT_EQ(textOf(olvane_.control("CB_Density")), L"Media");
    EXPECT_TRUE(olvane_.close());
}

TEST_F(OlvaneTest, NetworkPrinter_ConnectedInGreen_AndTheSpeedReachesThePrinter) {
    ASSERT_NE(olvane_.start(L"--printer net:" + widen(host_)), nullptr);
    ASSERT_TRUE(waitFor([&] { return statusIs("MTX-R410 Conectada Ethernet " + host_); }));
    EXPECT_TRUE(statusShowsIn(look::kStatusConnectedColour));
    EXPECT_EQ(pixelsOfColour(olvane_.control(look::kLabel1), look::kStatusAtStartColour), 0);
    EXPECT_TRUE(enabled(olvane_.control(look::kGB_Geral)));
    // This button is polled, while the group above is checked at once, so the test allows it to be
    // enabled a little after the status changes.
    EXPECT_TRUE(waitFor([&] { return enabled(olvane_.control(look::kBntConfigDefault)); }));

    // If the printer already held 2, the wait below would succeed without anything having been
    // sent. The density, buzzer and address tests guard themselves in the same way.
    ASSERT_NE(storedSetting("speed"), "2");
    // The index is not the code: entry 1 is the second in the list, reads "180 mm/s" and is stored
    // as "2".
    choose(olvane_.control("CB_Speed"), 1);
    EXPECT_EQ(textOf(olvane_.control("CB_Speed")), L"180 mm/s");
    press(olvane_.control("BtnSpeed"));
    // 180 mm/s is speed code 2, which the printer stores once configuration mode ends.
    EXPECT_TRUE(waitFor([] { return storedSetting("speed") == "2"; })) << storedSetting("speed");
    EXPECT_TRUE(olvane_.close());
}

TEST_F(OlvaneTest, LineSpacingTest_PrintsItsTextThenCupomTxtBesideTheProgramThenCuts) {
    // The file must exist before the button is pressed. It is deleted when the test returns.
    const FileBesideTheProgram receipt(L"Cupom.txt", "Cupom de teste\r\n");
    ASSERT_NE(olvane_.start(L"--printer net:" + widen(host_)), nullptr);
    ASSERT_TRUE(waitFor([&] { return statusIs("MTX-R410 Conectada Ethernet " + host_); }));
    // Taken before the press, so that nextReceipt can tell the new receipt from those of earlier
    // tests.
    const auto before = savedReceipts();
    // Entry 7 is the 4,0 mm of the printed line, and it reaches the printer as 32, the \x20 in the
    // command searched for below.
    choose(olvane_.control("CB_LineSpace"), 7);
    press(olvane_.control("BtnLineSpace"));
    const std::string printed = nextReceipt(before);
    // ESC 3 32, the test text, the file, and a partial cut after 7 lines (ESC d 7, GS V 1).
    const std::size_t spacing = printed.find("\x1b\x33\x20");
    const std::size_t line = printed.find("TESTE DE IMPRESSAO - Espaco entre Linhas: 4,0 mm");
    const std::size_t file = printed.find("Cupom de teste\r\n");
    const std::size_t cut = printed.find("\x1b\x64\x07\x1d\x56\x01");
    // Each part must be found before the order is compared. npos is the largest value there is, so
    // a missing cut would otherwise pass as coming after the file.
    ASSERT_NE(spacing, std::string::npos) << printed;
    ASSERT_NE(line, std::string::npos) << printed;
    ASSERT_NE(file, std::string::npos) << printed;
    ASSERT_NE(cut, std::string::npos) << printed;
    EXPECT_LT(spacing, line);
    EXPECT_LT(line, file);
    EXPECT_LT(file, cut);
    EXPECT_TRUE(olvane_.close());
}

TEST_F(OlvaneTest, FactoryDefaults_StoredAndTheSelfTestPageFollowsOnTheNextTick) {
    ASSERT_NE(olvane_.start(L"--printer net:" + widen(host_)), nullptr);
    // Waiting for the button also shows that the printer is connected, since it is disabled until
    // then.
    ASSERT_TRUE(waitFor([&] { return enabled(olvane_.control(look::kBntConfigDefault)); }));
    const auto before = savedReceipts();
    press(olvane_.control(look::kBntConfigDefault));
    const std::string page = nextReceipt(before);
    // The length of 7 is needed because the command contains zero bytes. Taken as a plain C
    // string, the pattern would end after its fourth byte.
    EXPECT_NE(page.find("\x1d\x28\x41\x02\x00\x00\x02", 0, 7), std::string::npos) << "no self-test page";
    // The page is printed after the defaults are sent, so its arrival means the settings can be
    // read without waiting.
    EXPECT_EQ(storedSetting("maker"), "VORN");
    EXPECT_EQ(storedSetting("model"), "MTX-R410");
    EXPECT_EQ(storedSetting("speed"), "1");
    EXPECT_EQ(storedSetting("density"), "1");
    EXPECT_TRUE(statusIs("MTX-R410 Conectada Ethernet " + host_));
    EXPECT_TRUE(olvane_.close());
}

TEST_F(OlvaneTest, VirtualComPrinter_FoundInTheRegistry_ChangedOverCom9_AndGoneInDarkRed) {
    // The device is registered before the program starts, and its last argument gives the port.
    // With no --printer argument, the program has to find the printer by itself.
    RegisteredDevice printer(L"USB", L"VID_0483&PID_5740", {L"USB\\VID_0483&PID_5740&REV_0200"}, L"COM9");
    ASSERT_TRUE(printer.written());
    ASSERT_NE(olvane_.start(L""), nullptr);
    ASSERT_TRUE(waitFor([&] { return statusIs("MTX-R410 Conectada VCP COM9"); }));
    EXPECT_TRUE(statusShowsIn(look::kStatusConnectedColour));

    ASSERT_NE(storedSetting("density"), "2");
    // Here index and stored code agree, 2 and "2", unlike the speed list.
    choose(olvane_.control("CB_Density"), 2);
    press(olvane_.control("BtnDensity"));
    EXPECT_TRUE(waitFor([] { return storedSetting("density") == "2"; })) << storedSetting("density");

    // Taking the registration away while the program runs plays the part of unplugging the
    // printer. The program has to notice it without any action in its window.
    printer.remove();
    ASSERT_TRUE(waitFor([&] { return statusIs(look::kStatusGone); }));
    EXPECT_TRUE(statusShowsIn(look::kStatusGoneColour));
    // The text, the new colour and the absence of the old one are checked separately, so a label
    // whose text changed but which kept its colour fails.
    EXPECT_EQ(pixelsOfColour(olvane_.control(look::kLabel1), look::kStatusConnectedColour), 0);
    EXPECT_FALSE(enabled(olvane_.control(look::kGB_Geral)));
    EXPECT_FALSE(enabled(olvane_.control("BtnDensity")));
    EXPECT_TRUE(waitFor([&] { return !enabled(olvane_.control(look::kBntConfigDefault)); }));
    EXPECT_TRUE(olvane_.close());
}

// Wine has no USB printer class: the open on "KX-USB1" fails, which the window does not
// show (the settings then send nothing), exactly as with a printer whose open fails.
TEST_F(OlvaneTest, PrinterClassDevice_FoundInTheRegistry_ShownConnectedOnUsb) {
    // No port is given and the product number differs from that of the COM printer. The status
    // then names USB alone, without a port.
    RegisteredDevice printer(L"USB", L"VID_0483&PID_5720", {L"USB\\VID_0483&PID_5720&REV_0100"});
    ASSERT_TRUE(printer.written());
    ASSERT_NE(olvane_.start(L""), nullptr);
    ASSERT_TRUE(waitFor([&] { return statusIs("MTX-R410 Conectada USB"); }));
    EXPECT_TRUE(statusShowsIn(look::kStatusConnectedColour));
    EXPECT_TRUE(enabled(olvane_.control(look::kGB_Geral)));
    EXPECT_TRUE(olvane_.close());
}

TEST_F(OlvaneTest, SerialPrinter_OnCom9_ConnectedAndTheBuzzerReachesThePrinter) {
    ASSERT_NE(olvane_.start(L"--printer serial:COM9:9600,N,8,1"), nullptr);
    // The status repeats the printer exactly as typed after "serial:", line settings included.
    ASSERT_TRUE(waitFor([&] { return statusIs("MTX-R410 Conectada Serial COM9:9600,N,8,1"); }));
    EXPECT_TRUE(statusShowsIn(look::kStatusConnectedColour));
    ASSERT_NE(storedSetting("buzzer"), "2");
    choose(olvane_.control("CB_BuzzerMode"), 2);
    press(olvane_.control("BtnBuzzer"));
    EXPECT_TRUE(waitFor([] { return storedSetting("buzzer") == "2"; })) << storedSetting("buzzer");
    EXPECT_TRUE(olvane_.close());
}

TEST_F(OlvaneTest, SerialPrinterOnAPortTheSystemLacks_StaysDisconnected) {
    ASSERT_NE(olvane_.start(L"--printer serial:COM41"), nullptr);
    // Three ticks of the monitor.
    Sleep(3 * 800);
    // The expected text is the one shown from the start, so polling would succeed at once and
    // prove nothing. Only a check after the pause shows that no connection was made.
    EXPECT_TRUE(statusIs(look::kStatusAtStart));
    EXPECT_FALSE(enabled(olvane_.control(look::kGB_Geral)));
    EXPECT_TRUE(olvane_.close());
}

// The steps build on each other: a read without an address, a read that fills the fields, a save
// of changed values, and closing. Each one starts from the state of the dialog that the one before
// left.
TEST_F(OlvaneTest, NetworkDialog_ReadsAndSavesThePrintersWebPage) {
    ASSERT_NE(olvane_.start(L"--printer net:" + widen(host_)), nullptr);
    press(olvane_.control(look::kBtnRede));
    // The button first opens a question, and the network dialog appears only once it is answered
    // with "&Sim". The ampersand is part of the caption and must be given.
    EXPECT_EQ(answerMessage("&Sim"), widen(look::kNetworkQuestion));
    HWND dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = visibleWindow(widen(look::kFNetWork.className).c_str())) != nullptr; }));
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, look::kFNetWork.clientWidth);
    EXPECT_EQ(client.bottom, look::kFNetWork.clientHeight);
    // The result of findControl is used without a check, so `name` must be one that the
    // description of the network dialog contains.
    const auto field = [&](const char *name) {
        return GetDlgItem(dialog, look::findControl(look::kFNetWork, name)->id);
    };
    // Nothing can be saved before a read has succeeded, so the button and the group of fields
    // start disabled.
    EXPECT_FALSE(enabled(field(look::kSaveButton)));
    EXPECT_FALSE(enabled(field(look::kFieldsGroup)));

    // No address: the message, and nothing read.
    press(field(look::kReadButton));
    EXPECT_EQ(withoutLineBreaks(answerMessage("&OK")),
              withoutLineBreaks(widen(std::string(look::kNoAddressMessage) + std::string(kFactoryDefaultIp))));
    EXPECT_FALSE(enabled(field(look::kSaveButton)));

    setText(field(look::kIpIni), widen(web_));
    press(field(look::kReadButton));
    // The MAC serves as the sign that the read has finished. The fields after it are read once,
    // without waiting, so this is an ASSERT.
    ASSERT_TRUE(waitFor([&] { return textOf(field(look::kMac)) == L"02:4D:54:58:34:10"; }))
        << textOf(field(look::kMac));
    EXPECT_EQ(textOf(field(look::kIpSec)), L"192.168.1.87");
    EXPECT_EQ(textOf(field(look::kMask)), L"255.255.255.0");
    EXPECT_EQ(textOf(field(look::kGateway)), L"192.168.1.1");
    EXPECT_EQ(textOf(field(look::kPrinterPort)), widen(look::kPrinterPortText));
    EXPECT_TRUE(enabled(field(look::kSaveButton)));
    EXPECT_TRUE(enabled(field(look::kIpSec)));

    ASSERT_NE(storedSetting("ip_address"), "10.1.2.3");
    // The fields are set directly in the edits, as if typed. The MAC and the printer port stay as
    // the read left them.
    setText(field(look::kIpSec), L"10.1.2.3");
    setText(field(look::kMask), L"255.255.0.0");
    setText(field(look::kGateway), L"10.1.0.1");
    press(field(look::kSaveButton));
    // The dialog reports success only after the save, so the three settings can be read right
    // after the message is answered.
    EXPECT_EQ(answerMessage("&OK"), widen(look::kSavedMessage));
    EXPECT_EQ(storedSetting("ip_address"), "10.1.2.3");
    EXPECT_EQ(storedSetting("subnet_mask"), "255.255.0.0");
    EXPECT_EQ(storedSetting("gateway"), "10.1.0.1");
    // The next read goes to the new address.
    EXPECT_EQ(textOf(field(look::kIpIni)), L"10.1.2.3");

    // Closing hides the dialog; it keeps its fields.
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    // A destroyed window would count as not visible too. Reading the mask afterwards tells the two
    // apart, since a window that no longer existed would give an empty text.
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(dialog) == FALSE; }));
    EXPECT_EQ(textOf(field(look::kMask)), L"255.255.0.0");
    EXPECT_TRUE(olvane_.close());
}

}  // namespace
}  // namespace configurator::test
