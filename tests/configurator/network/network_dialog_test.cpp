// The network dialog as a real window: against the virtual printer's web page over
// loopback, and against scripted HTTP replies, a silent listener and a refused address.
#include <gtest/gtest.h>

#include <chrono>

#include "loopback_servers.h"
#include "network_dialog.h"
#include "printer/settings_store.h"
#include "printer_host.h"

namespace configurator::test {
namespace {

using Clock = std::chrono::steady_clock;

const QString kSaved = QString::fromUtf8("Parâmetros aplicados com sucesso!");
const QString kNotSaved = QString::fromUtf8("Falha ao enviar parâmetros.");

QString q(const std::string &text) { return QString::fromStdString(text); }

vp::ServerOptions withWebPage() {
    vp::ServerOptions options;
    options.httpPort = 0;
    return options;
}

// The inputs cover several spellings: the IP value has no quotes while the others do, and each
// value stands before its name. The default gateway is in lower case, so the dialog's change to
// capitals, "GW-A.LOCAL", can be seen.
ScriptedReply page(unsigned status, const std::string &gateway = "gw-a.local") {
    return {status,
            "<form><input value=\"00:1A:2B:3C:4D:5E\" name=\"MacAddress\"><input value=10.9.8.7 name=\"IpAddress\">"
            "<input value=\"255.255.0.0\" name=\"SubnetMask\"><input value=\"" + gateway + "\" name=\"Gateway\"></form>",
            {}};
}

TEST(NetworkDialog, StartsWithItsCaptionControlsAndGreyFixedSize) {
    QWidget mainWindow;
    mainWindow.setGeometry(200, 150, 533, 696);
    TFNetWork FNetWork(&mainWindow);
    EXPECT_TRUE(FNetWork.isHidden());
    EXPECT_EQ(FNetWork.windowTitle(), QString::fromUtf8("Parâmetros de Rede MTX-R410"));
    EXPECT_EQ(FNetWork.size(), QSize(348, 239));
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    EXPECT_EQ(FNetWork.minimumSize(), FNetWork.maximumSize());
    EXPECT_EQ(FNetWork.palette().color(QPalette::Window), QColor(0x8F, 0x8F, 0x8F));

    const std::pair<const char *, const char *> labels[] = {
        {"Label1", "IP da Impressora:"}, {"Label5", "MAC:"}, {"L_MAC", "*"},         {"Label6", "Printer Port:"},
        {"Label2", "IP:"},               {"Label3", "Mask:"}, {"Label4", "Gateway:"},
    };
    for (const auto &[name, text] : labels) {
        auto *label = FNetWork.findChild<QLabel *>(name);
        // Stops the test on a missing control, since the next line dereferences the pointer.
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QString::fromUtf8(text)) << name;
    }
    for (const char *name : {"E_IPIni", "E_IPSec", "E_Mask", "E_Gateway"}) {
        auto *edit = FNetWork.findChild<QLineEdit *>(name);
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_TRUE(edit->text().isEmpty()) << name;
    }
    EXPECT_EQ(FNetWork.findChild<QLineEdit *>("E_IPIni")->placeholderText(), "Ex: 192.168.1.87");
    auto *read = FNetWork.findChild<QPushButton *>("Button1");
    auto *save = FNetWork.findChild<QPushButton *>("Button2");
    auto *group = FNetWork.findChild<QGroupBox *>("GroupBox1");
    ASSERT_TRUE(read && save && group);
    EXPECT_EQ(read->text(), QString::fromUtf8("Lêr Parâmetros"));
    EXPECT_TRUE(read->isEnabled());
    EXPECT_EQ(save->text(), "Salvar");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(group->title(), QString::fromUtf8("Parâmetros"));
    EXPECT_FALSE(group->isEnabled());
    // Qt disables the children of a disabled group box, so these controls must belong to it to be
    // locked before the first read. The printer's address and the read button are left out of the
    // list, as they have to work from the start.
    for (const char *name : {"Label5", "L_MAC", "Label6", "Label2", "E_IPSec", "Label3", "E_Mask", "Label4", "E_Gateway"})
        EXPECT_EQ(FNetWork.findChild<QWidget *>(name)->parentWidget(), group) << name;

    mainWindow.show();
    FNetWork.show();
    EXPECT_TRUE(FNetWork.isWindow());
    // manhattanLength adds the x and y distances, so one pixel of rounding is allowed over both
    // axes together. The widths 533 and 348 are odd and even, so their middles need not fall on
    // the same pixel.
    EXPECT_LE((FNetWork.frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 1)
        << FNetWork.frameGeometry().center().x() << "," << FNetWork.frameGeometry().center().y() << " "
        << mainWindow.frameGeometry().center().x() << "," << mainWindow.frameGeometry().center().y();
}

TEST(NetworkDialog, EmptyAddressAsksForItAndReadsNothing) {
    NetworkDialog dialog;
    // read clicks Button1 while a MessageCatcher polls from a zero-interval timer. The timer also
    // fires inside the message box's own event loop, which is how the box gets its OK and the
    // click can return.
    const auto messages = dialog.read();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QString::fromUtf8("Entre com o IP da impressora\r"
                                             "Em caso de duvida imprima o cupom do Auto teste para obter a informação\r\r"
                                             "Observação: IP padrão da Fabrica = 192.168.1.87"));
    // The dialog is still in its starting state: without an address the fields are not even
    // emptied, unlike after a read that fails.
    EXPECT_FALSE(dialog.editable());
    EXPECT_EQ(dialog.text("L_MAC"), "*");
    EXPECT_EQ(dialog.text("Label6"), "Printer Port:");
}

TEST(NetworkDialog, ReadsEditsAndSavesTheVirtualPrintersSettings) {
    vp::test::PrinterHost host(withWebPage());
    NetworkDialog dialog;
    dialog.type("E_IPIni", q(host.webAddress()));
    EXPECT_TRUE(dialog.read().empty());
    EXPECT_TRUE(dialog.editable());
    // The virtual printer's settings before anything was saved; the test that has a save refused
    // expects to find these defaults kept.
    EXPECT_EQ(dialog.text("L_MAC"), "02:4D:54:58:34:10");
    EXPECT_EQ(dialog.text("E_IPSec"), "192.168.1.87");
    EXPECT_EQ(dialog.text("E_Mask"), "255.255.255.0");
    EXPECT_EQ(dialog.text("E_Gateway"), "192.168.1.1");
    EXPECT_EQ(dialog.text("Label6"), "Printer Port: 9100");

    dialog.type("E_IPSec", "10.20.30.40");
    dialog.type("E_Mask", "255.255.0.0");
    dialog.type("E_Gateway", "10.20.0.1");
    EXPECT_EQ(dialog.save(), std::vector<QString>{kSaved});
    EXPECT_EQ(dialog.text("E_IPIni"), "10.20.30.40");
    // Reads the printer's settings file directly, which proves the save without relying on the
    // dialog's own reading.
    EXPECT_EQ(vp::loadSettings(host.settingsFile()).network, (vp::NetworkSettings{"10.20.30.40", "255.255.0.0", "10.20.0.1"}));

    // The virtual printer stays where it is: read it back there.
    dialog.type("E_IPIni", q(host.webAddress()));
    // Emptied so that the value found after the read must have come from the printer and not from
    // the earlier typing.
    dialog.type("E_IPSec", "");
    EXPECT_TRUE(dialog.read().empty());
    EXPECT_EQ(dialog.text("E_IPSec"), "10.20.30.40");
    EXPECT_EQ(dialog.text("E_Mask"), "255.255.0.0");
    EXPECT_EQ(dialog.text("E_Gateway"), "10.20.0.1");
}

TEST(NetworkDialog, VirtualPrinterRefusesAnAddressThatIsNotOne) {
    vp::test::PrinterHost host(withWebPage());
    NetworkDialog dialog;
    dialog.type("E_IPIni", q(host.webAddress()));
    // Needed before the save: Button2 starts disabled, and a click on a disabled button does
    // nothing.
    dialog.read();
    dialog.type("E_IPSec", "10.20.30");
    EXPECT_EQ(dialog.save(), std::vector<QString>{kNotSaved});
    // A refused save leaves the address field as it was, and the stored settings keep their
    // defaults.
    EXPECT_EQ(dialog.text("E_IPIni"), q(host.webAddress()));
    EXPECT_EQ(vp::loadSettings(host.settingsFile()).network, vp::NetworkSettings{});
}

TEST(NetworkDialog, ClosingHidesItAndKeepsTheFields) {
    ScriptedHttpServer printer;
    printer.replyWith(page(200));
    NetworkDialog dialog;
    dialog.type("E_IPIni", q(printer.address()));
    dialog.read();
    // The dialog is a member of the fixture object, so closing must only hide it; the same window
    // is then shown again with its contents and its enabled state.
    dialog.FNetWork.close();
    EXPECT_TRUE(dialog.FNetWork.isHidden());
    dialog.FNetWork.show();
    EXPECT_EQ(dialog.text("E_IPIni"), q(printer.address()));
    EXPECT_EQ(dialog.text("L_MAC"), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(dialog.text("E_IPSec"), "10.9.8.7");
    EXPECT_EQ(dialog.text("E_Gateway"), "GW-A.LOCAL");
    EXPECT_TRUE(dialog.editable());
}

// Whatever goes wrong, the read empties the fields and opens them for editing, silently.
TEST(NetworkDialog, FailedReadEmptiesTheFieldsWithoutAMessage) {
    ScriptedHttpServer good;
    good.replyWith(page(200));
    ScriptedHttpServer notFound;
    notFound.replyWith(page(404));
    ScriptedHttpServer moved;
    // Points at a server that would answer properly. If the redirect were followed, the fields
    // would be filled and `good` would record an extra request.
    moved.replyWith({302, "", "http://" + good.address() + "/"});
    const std::pair<const char *, std::string> failures[] = {
        {"404", notFound.address()},
        {"redirect not followed", moved.address()},
        {"refused", unusedAddress()},
        {"credentials in the address", "user:secret@" + good.address()},
        {"not an address", "no such host .invalid"},
    };
    // Each row gets a new dialog and first a read that succeeds. The fields are then known to be
    // full, so finding them empty shows that the failed read cleared them.
    for (const auto &[what, address] : failures) {
        NetworkDialog dialog;
        dialog.type("E_IPIni", q(good.address()));
        dialog.read();
        ASSERT_EQ(dialog.text("L_MAC"), "00:1A:2B:3C:4D:5E");
        dialog.type("E_IPIni", q(address));
        EXPECT_TRUE(dialog.read().empty()) << what;
        for (const char *field : {"L_MAC", "E_IPSec", "E_Mask", "E_Gateway"}) EXPECT_EQ(dialog.text(field), "") << what << field;
        // The port label shows 9100 after a failed read too, although the other values are
        // emptied.
        EXPECT_EQ(dialog.text("Label6"), "Printer Port: 9100") << what;
        EXPECT_TRUE(dialog.editable()) << what;
    }
    // Five rows make five requests; a followed redirect or a read with the credentials would raise
    // the count.
    EXPECT_EQ(good.requests().size(), std::size(failures));  // the good reads only: no credentials went out
    // The one request proves that the redirecting server was reached, so the read failed on its
    // reply and not on the connection.
    EXPECT_EQ(moved.requests().size(), 1u);
}

// The first read found nothing: the save sends an empty MAC, and the bytes on the wire are
// the printer's encoding of the fields.
TEST(NetworkDialog, SaveSendsTheFormAndTheReplyBodyDecides) {
    struct Case {
        ScriptedReply reply;
        bool saved;
    };
    // The status plays no part: 500 with "OK" counts as saved, 200 with "ERRO" does not. Letter
    // case does not matter for "ok", and an empty body, "POST" and "setup done" are accepted as
    // well.
    const Case cases[] = {
        {{200, "ok", {}}, true},     {{200, "POST", {}}, true},    {{200, "", {}}, true},
        {{500, "OK", {}}, true},     {{200, "setup done", {}}, true}, {{200, "ERRO", {}}, false},
        {{404, "Not found", {}}, false},
    };
    for (const Case &c : cases) {
        ScriptedHttpServer printer;
        // The 404 leaves the MAC empty yet opens the fields, so the save can be clicked. A new
        // server for each case keeps its record to exactly one read and one save.
        printer.replyWith(page(404));
        NetworkDialog dialog;
        dialog.type("E_IPIni", q(printer.address()));
        dialog.read();
        dialog.type("E_IPSec", "192.168.1.50");
        dialog.type("E_Mask", "255.255.255.0");
        dialog.type("E_Gateway", "gw_1~");
        // Changed only after the read, so it answers the save alone.
        printer.replyWith(c.reply);
        EXPECT_EQ(dialog.save(), std::vector<QString>{c.saved ? kSaved : kNotSaved}) << c.reply.body;
        EXPECT_EQ(dialog.text("E_IPIni"), c.saved ? "192.168.1.50" : q(printer.address())) << c.reply.body;

        const auto requests = printer.requests();
        // Stops here if a request is missing, as the lines below index both.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, "/");
        const RecordedRequest &post = requests[1];
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.path, "/setnetwork.htm");
        EXPECT_EQ(post.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(post.authorization, "");
        // Letters, digits and dots go out as they are, while the underscore becomes %5F and the
        // tilde %7E, their ASCII codes in hexadecimal. The typed gateway keeps its lower case; the
        // capitals seen elsewhere come from reading the page.
        EXPECT_EQ(post.body, "MacAddress=&IpAddress=192.168.1.50&SubnetMask=255.255.255.0&Gateway=gw%5F1%7E&setup=setup");
    }
}

TEST(NetworkDialog, SaveWithTheMacReadSendsItEncoded) {
    ScriptedHttpServer printer;
    printer.replyWith(page(200));
    NetworkDialog dialog;
    dialog.type("E_IPIni", q(printer.address()));
    dialog.read();
    printer.replyWith({200, "OK", {}});
    EXPECT_EQ(dialog.save(), std::vector<QString>{kSaved});
    // back() is the save, the later of the two requests. Each colon of the MAC becomes %3A, while
    // the hyphen in the gateway stays as it is.
    EXPECT_EQ(printer.requests().back().body,
              "MacAddress=00%3A1A%3A2B%3A3C%3A4D%3A5E&IpAddress=10.9.8.7&SubnetMask=255.255.0.0"
              "&Gateway=GW-A.LOCAL&setup=setup");
}

// Bytes of the page that are no valid UTF-8 go back to the printer as they came.
TEST(NetworkDialog, SaveSendsTheMacsBytesUnchanged) {
    ScriptedHttpServer printer;
    // The page holds only this input, so the IP field stays empty and the body below continues
    // with "IpAddress=&".
    printer.replyWith({200, "<input value=\"00:1A\xE9\xFF\" name=\"MacAddress\">", {}});
    NetworkDialog dialog;
    dialog.type("E_IPIni", q(printer.address()));
    dialog.read();
    printer.replyWith({200, "OK", {}});
    EXPECT_EQ(dialog.save(), std::vector<QString>{kSaved});
    // rfind with position 0 tests for a prefix. Decoding the MAC as UTF-8 text and encoding it
    // again would turn E9 and FF into the replacement character, %EF%BF%BD, instead of %E9%FF.
    EXPECT_EQ(printer.requests().back().body.rfind("MacAddress=00%3A1A%E9%FF&IpAddress=&", 0), 0u);
}

TEST(NetworkDialog, SaveThatCannotConnectPrintsTheDiagnosticLine) {
    NetworkDialog dialog;
    dialog.type("E_IPIni", q(unusedAddress()));
    // Fails as well, but enables the save button. It runs before the capture starts, so the
    // captured text belongs to the save.
    dialog.read();
    testing::internal::CaptureStdout();
    const auto messages = dialog.save();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(messages, std::vector<QString>{kNotSaved});
    EXPECT_TRUE(out.starts_with("Falha ao enviar parâmetros: ")) << out;
    // Longer than the prefix and the newline together, so some reason must stand between them; its
    // wording is not fixed.
    EXPECT_GT(out.size(), std::string("Falha ao enviar parâmetros: \n").size()) << out;
    EXPECT_TRUE(out.ends_with("\n")) << out;
}

// A printer that takes the connection and never answers holds the window only for the
// client's time-out.
TEST(NetworkDialog, SilentPrinterIsGivenUpWithinTheTimeOut) {
    // The connection itself succeeds here, so the client has to give up while waiting for a reply,
    // a different path from the refused address.
    SilentListener silent;
    NetworkDialog dialog;
    dialog.type("E_IPIni", q(silent.address()));
    const auto readStart = Clock::now();
    EXPECT_TRUE(dialog.read().empty());
    const auto readTime = Clock::now() - readStart;
    // Giving up counts as a failed read: no message, empty fields, and editing opened, which the
    // save below depends on.
    EXPECT_TRUE(dialog.editable());
    EXPECT_EQ(dialog.text("L_MAC"), "");

    testing::internal::CaptureStdout();
    const auto saveStart = Clock::now();
    const auto messages = dialog.save();
    const auto saveTime = Clock::now() - saveStart;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(messages, std::vector<QString>{kNotSaved});
    EXPECT_TRUE(out.starts_with("Falha ao enviar parâmetros: ")) << out;
    for (const auto elapsed : {readTime, saveTime}) {
        // The lower bound shows that the client really waited, and the upper one that it gave up
        // in time. Read and save are measured separately, so this test takes at least 8 seconds.
        EXPECT_GE(elapsed, std::chrono::seconds(4));
        EXPECT_LT(elapsed, std::chrono::seconds(8));
    }
}

}  // namespace
}  // namespace configurator::test
