// The driver installer's window on the offscreen platform, driven with QTest, over the
// Linux steps with stub tools: small scripts that record their arguments and end with
// the codes a test chooses.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "instalador.h"
#include "installation.h"
#include "linux/driver_removal.h"
#include "linux/linux_driver_platform.h"
#include "loopback_port.h"

namespace varaset {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// What a test keeps of a message box. The click that answers the box also closes it, so the values
// are copied out and can be checked afterwards. The button texts are appended, so a Dialog used
// for two boxes holds the texts of both.
struct Dialog {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Answers the next message dialog with `button` once it shows, and keeps what it said.
void answerNextDialog(Dialog &seen, QMessageBox::StandardButton button) {
    // Arm this before the click that opens the box: a modal box runs its own event loop, and the
    // zero timer fires inside that loop. `seen` is captured by reference and has to live until the
    // box has been answered.
    QTimer::singleShot(0, [&seen, button] {
        auto *dialog = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The cast gives null both when no modal widget is up and when it is of another type. The
        // function then arms itself again, so it looks once per pass of the event loop until the
        // box appears.
        if (dialog == nullptr) {
            answerNextDialog(seen, button);
            return;
        }
        // Everything is read before the click, because the click ends the box. The box has to
        // offer `button`, since QMessageBox::button() returns null for a standard button it does
        // not have.
        seen.title = dialog->windowTitle();
        seen.text = dialog->text();
        seen.icon = dialog->icon();
        for (QAbstractButton *b : dialog->buttons()) seen.buttons << b->text();
        QTest::mouseClick(dialog->button(button), Qt::LeftButton);
    });
}

// A Driver folder, stub tools, and target folders in a fresh folder of their own.
class StubSystem {
public:
    // The counter gives each object in one process its own folder: varaset-1, varaset-2 and so on.
    // It starts again with the next process, so remove_all first clears what an earlier run may
    // have left under the same name.
    StubSystem() : root_(fs::path(testing::TempDir()) / ("varaset-" + std::to_string(++count_))) {
        fs::remove_all(root_);
        fs::create_directories(root_ / "Driver");
        fs::create_directories(root_ / "bin");
        // Each driver file holds just its own name. That is enough here, because the stub tools
        // record their arguments and never open the files.
        for (const char *name : {LinuxDriverPlatform::kPpdName, LinuxDriverPlatform::kFilterName,
                                 LinuxDriverPlatform::kJpegFilterName, LinuxDriverPlatform::kUdevRuleName}) {
            std::ofstream(root_ / "Driver" / name) << name << "\n";
        }
        // Without a codes file the stubs exit with 0, so a fresh StubSystem describes an
        // installation in which each tool succeeds.
        for (const char *tool : {"install", "udevadm", "lpadmin"}) addTool(tool);
    }
    ~StubSystem() { fs::remove_all(root_); }

    // A stub that appends "name arg1 arg2 ..." to the call log and ends with the next of
    // its codes (the last one repeats).
    void addTool(const std::string &name) {
        const fs::path path = root_ / "bin" / name;
        // With the codes 0 and 1, the first call reads 0, finds two lines and deletes the first;
        // the second call reads 1, finds one line and keeps it, so later calls also end with 1.
        // Arguments are logged with a space before each and no quotes, so an argument that
        // contains spaces looks like several in the log.
        std::ofstream(path) << "#!/bin/sh\n"
                            << "printf '%s' '" << name << "' >> '" << log() << "'\n"
                            << "for a in \"$@\"; do printf ' %s' \"$a\" >> '" << log() << "'; done\n"
                            << "echo >> '" << log() << "'\n"
                            << "codes='" << (root_ / ("codes-" + name)).string() << "'\n"
                            << "[ -f \"$codes\" ] || exit 0\n"
                            << "code=$(head -n 1 \"$codes\")\n"
                            << "[ $(wc -l < \"$codes\") -gt 1 ] && sed -i 1d \"$codes\"\n"
                            << "exit $code\n";
        // The stream creates the script without execute permission, and a script without it could
        // not be started as a tool.
        fs::permissions(path, fs::perms::owner_all);
    }
    void removeTool(const std::string &name) { fs::remove(root_ / "bin" / name); }
    void removeDriverFile(const std::string &name) { fs::remove(root_ / "Driver" / name); }
    // Opening the stream empties the file, so a new list replaces what was left of the old one.
    // Give at least one code: the stub takes its exit status from the first line.
    void setCodes(const std::string &tool, const std::vector<int> &codes) {
        std::ofstream out(root_ / ("codes-" + tool));
        for (int code : codes) out << code << "\n";
    }
    // Gives one string per tool call, in the order of the calls. If no stub has run there is no
    // log file, the stream fails to open and the result is empty, which is how tests show that
    // nothing was started.
    std::vector<std::string> calls() const {
        std::ifstream in(log());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void clearCalls() const { fs::remove(log()); }

    std::string driverFile(const std::string &name) const { return (root_ / "Driver" / name).string(); }
    std::string folder(const std::string &name) const { return (root_ / name).string(); }

    // Points each folder the installer uses into this object's root. The target folders rules.d,
    // filter and ppd are only named here, not created; the stub install does not create them
    // either, so they exist only after plant().
    LinuxLayout layout() const {
        LinuxLayout layout;
        layout.driverFolder = (root_ / "Driver").string();
        layout.toolFolders = {(root_ / "bin").string()};
        layout.udevRulesFolder = folder("rules.d");
        layout.cupsFilterFolder = folder("filter");
        layout.ppdFolder = folder("ppd");
        return layout;
    }

    // These four fields are the machine's state as the installer sees it. The functions from
    // printSystem() read them when called, so a test can change them at any time before the step
    // that asks.
    std::string usbUri = "usb://Vorn/MTX-R410?serial=0001";
    bool hasDefault = false;
    bool schedulerRunning = true;
    bool queueExists = true;
    // The functions capture `this`, so the StubSystem has to outlive the platform built from them
    // and must stay at its address. The queue is reported only under kQueueName; another name
    // gives false even while queueExists is set.
    PrintSystem printSystem() {
        return {[this] { return usbUri; }, [this] { return hasDefault; }, [this] { return schedulerRunning; },
                [this](const std::string &name) { return queueExists && name == LinuxDriverPlatform::kQueueName; }};
    }
    // A file as the installation leaves it in one of the target folders.
    std::string plant(const std::string &folderName, const std::string &name) const {
        // Removal tests need real files, and the stub install copies none, so this writes them
        // directly. The returned path lets a test check later whether the file is still there.
        fs::create_directories(root_ / folderName);
        const fs::path path = root_ / folderName / name;
        std::ofstream(path) << name << "\n";
        return path.string();
    }

private:
    std::string log() const { return (root_ / "calls").string(); }
    static inline int count_ = 0;
    fs::path root_;
};

// The installer's form over a platform made from the stub system, shown at once. Declare the
// StubSystem before the Window, so that it is destroyed after it; the platform calls back into it.
struct Window {
    explicit Window(StubSystem &system, Connection connection = {})
        : platform(system.layout(), std::move(connection), system.printSystem()),
          form(std::make_unique<TForm1>(platform)) {
        form->show();
    }
    // Finds a control by its Qt object name, at any depth below the form. A wrong name or type
    // throws, so the test fails with the control's name in the message instead of using a null
    // pointer.
    template <typename T>
    T &child(const char *name) const {
        T *found = form->findChild<T *>(name);
        if (found == nullptr) throw std::runtime_error(std::string("no control ") + name);
        return *found;
    }
    QPushButton &install() const { return child<QPushButton>("BtnInstalar"); }
    // The string has to equal the object name set in the form letter for letter, so its spelling
    // cannot be changed here alone.
    QPushButton &cancel() const { return child<QPushButton>("BntCancelar"); }
    QCheckBox &agree() const { return child<QCheckBox>("CB_IAgree"); }
    // A click on the box itself, as a user ticks it.
    void accept() const { QTest::mouseClick(&agree(), Qt::LeftButton, {}, QPoint(8, agree().height() / 2)); }
    // Presses "Instalar" and answers the dialog that follows; returns what it said.
    Dialog pressInstall() const {
        // The answer is armed before the click, since the click may not return until the box is
        // closed. Call accept() first: while the terms are not accepted the button is disabled,
        // and a click on it opens nothing.
        Dialog seen;
        answerNextDialog(seen, QMessageBox::Ok);
        QTest::mouseClick(&install(), Qt::LeftButton);
        return seen;
    }

    // Members are built in this order and destroyed in reverse. The form is constructed over the
    // platform, so the platform has to stay declared above it.
    LinuxDriverPlatform platform;
    std::unique_ptr<TForm1> form;
};

// The log line expected when the queue is created; despite the name, it also serves the network
// test, which passes a socket URI. The description "Vorn Printer MTX-R410" has no quotes because
// the stub logs none. The place of -E matters: after -p it enables the queue, while before it
// lpadmin would take it as a request for encryption.
std::string usbQueueCall(const StubSystem &system, const std::string &uri) {
    return "lpadmin -p Vorn_Printer_MTX-R410 -E -v " + uri + " -P " + system.folder("ppd") +
           "/mtx-r410.ppd -D Vorn Printer MTX-R410 -o printer-is-shared=false -o cpi-default=17 -o lpi-default=8 "
           "-o orientation-requested-default=3 -o print-scaling-default=auto";
}

TEST(DriverInstallerWindow, OpensWithTheTermsAndTheInstallButtonFollowsTheBox) {
    StubSystem system;
    Window window(system);
    EXPECT_EQ(window.form->windowTitle(), QStringLiteral("Instalador  - Driver MTX-R410"));
    EXPECT_EQ(window.form->size(), QSize(677, 454));
    EXPECT_EQ(window.child<QGroupBox>("GroupBox1").title(), QStringLiteral("Termos de Instalação do Driver"));
    const QPlainTextEdit &memo = window.child<QPlainTextEdit>("Memo1");
    EXPECT_TRUE(memo.isReadOnly());
    EXPECT_THAT(memo.toPlainText().toStdString(), HasSubstr("Eu Aceito"));
    EXPECT_EQ(window.agree().text(), QStringLiteral("Eu Aceito"));
    EXPECT_FALSE(window.agree().isChecked());
    EXPECT_EQ(window.child<QLabel>("Label1").text(),
              QStringLiteral("Se o Cabo USB estiver conectado, Ligue a impressora."));
    EXPECT_EQ(window.install().text(), QStringLiteral("Instalar"));
    EXPECT_EQ(window.cancel().text(), QStringLiteral("Cancelar"));
    EXPECT_TRUE(window.install().font().bold());
    EXPECT_TRUE(window.cancel().font().bold());
    // A label whose image could not be loaded would have a null pixmap, so these two checks show
    // that the pictures are really found at run time.
    EXPECT_FALSE(window.child<QLabel>("Image1").pixmap().isNull());
    EXPECT_FALSE(window.child<QLabel>("Image2").pixmap().isNull());

    EXPECT_FALSE(window.install().isEnabled());
    EXPECT_TRUE(window.cancel().isEnabled());
    // The first click ticks the box and the second clears it, so the button is seen to follow the
    // box in both directions and not just to be enabled once.
    window.accept();
    EXPECT_TRUE(window.install().isEnabled());
    window.accept();
    EXPECT_FALSE(window.install().isEnabled());
}

TEST(DriverInstallerWindow, UsbInstallRunsPortDriverAndQueueInOrderAndEnds) {
    StubSystem system;
    Window window(system);
    window.accept();
    const Dialog dialog = window.pressInstall();

    EXPECT_EQ(dialog.title, QStringLiteral("Instalação Concluída"));
    EXPECT_EQ(dialog.text, QStringLiteral("Driver instalado com sucesso!\n\nVocê já pode conectar e utilizar a impressora."));
    EXPECT_EQ(dialog.icon, QMessageBox::Information);
    EXPECT_FALSE(window.form->isVisible());
    // ElementsAre fixes both the order and the number of calls: the rule and udev first, then the
    // two filters and the PPD, and lpadmin last, because the queue refers to the installed PPD.
    // The filters get mode 0755 since CUPS executes them, while the rule and the PPD are data with
    // 0644. The pattern 57[24]0 matches the product ids 5720 and 5740. The final call appears
    // because hasDefault is false.
    EXPECT_THAT(system.calls(),
                ElementsAre("install -D -m 0644 " + system.driverFile("70-mtx-r410.rules") + " " +
                                system.folder("rules.d") + "/70-mtx-r410.rules",
                            "udevadm control --reload",
                            "udevadm trigger --action=add --subsystem-match=usb --attr-match=idVendor=0483 --attr-match=idProduct=57[24]0",
                            "install -D -m 0755 " + system.driverFile("rastertomtxr410") + " " +
                                system.folder("filter") + "/rastertomtxr410",
                            "install -D -m 0755 " + system.driverFile("mtxr410-jpegtojfif") + " " +
                                system.folder("filter") + "/mtxr410-jpegtojfif",
                            "install -D -m 0644 " + system.driverFile("mtx-r410.ppd") + " " + system.folder("ppd") +
                                "/mtx-r410.ppd",
                            usbQueueCall(system, system.usbUri), "lpadmin -d Vorn_Printer_MTX-R410"));
}

TEST(DriverInstallerWindow, AnExistingDefaultPrinterStaysTheDefault) {
    StubSystem system;
    system.hasDefault = true;
    Window window(system);
    window.accept();
    EXPECT_EQ(window.pressInstall().title, QStringLiteral("Instalação Concluída"));
    const std::vector<std::string> calls = system.calls();
    ASSERT_FALSE(calls.empty());
    // With a default printer already present the run ends at the queue's creation; an "lpadmin -d"
    // after it would be the last call and fail this check.
    EXPECT_EQ(calls.back(), usbQueueCall(system, system.usbUri));
}

TEST(DriverInstallerWindow, ANetworkPrinterNeedsNoUdevAndPrintsOverPort9100) {
    StubSystem system;
    // The udev tool and the rule file are taken away altogether, so the run can succeed only if
    // the network path neither uses them nor checks for them.
    system.removeTool("udevadm");
    system.removeDriverFile("70-mtx-r410.rules");
    Window window(system, Connection{"192.0.2.7"});
    window.accept();
    EXPECT_EQ(window.pressInstall().title, QStringLiteral("Instalação Concluída"));
    const std::vector<std::string> calls = system.calls();
    // Without the three udev-related calls, eight become five: two filters, the PPD, the queue and
    // the default. That puts the queue's creation at index 3. The stub still offers a USB URI, but
    // the given host decides the URI that is used.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_THAT(calls[0], HasSubstr("/rastertomtxr410"));
    EXPECT_THAT(calls[1], HasSubstr("/mtxr410-jpegtojfif"));
    EXPECT_EQ(calls[3], usbQueueCall(system, "socket://192.0.2.7:9100/?snmp=false"));
}

// One way for the installation to fail. callsMade includes the failing call itself, so a failure
// in the first step counts 1.
struct StepFailure {
    const char *name;
    std::string tool;
    std::vector<int> codes;
    std::string text;
    std::size_t callsMade;
};

TEST(DriverInstallerWindow, EachStepsFailureShowsItsTextStopsTheRunAndAllowsARetry) {
    // The codes are counted per tool, not per step. install runs for the rule, the filter, the
    // JPEG pre-filter and the PPD, so {0, 7} lets the rule through and fails the filter. That is
    // the fourth call overall, after the rule copy and two udevadm calls. In the same way {0, 4}
    // for lpadmin creates the queue and fails on the default, call 8. Only the driver copies show
    // their exit code in the text.
    const std::vector<StepFailure> failures{
        {"rule copy", "install", {1}, "Não foi possível criar a porta de impressão (USB).", 1},
        {"udev reload", "udevadm", {2}, "Não foi possível criar a porta de impressão (USB).", 2},
        {"udev trigger", "udevadm", {0, 1}, "Não foi possível criar a porta de impressão (USB).", 3},
        {"filter copy", "install", {0, 7}, "Falha ao instalar o driver. Código: 7", 4},
        {"JPEG pre-filter copy", "install", {0, 0, 5}, "Falha ao instalar o driver. Código: 5", 5},
        {"PPD copy", "install", {0, 0, 0, 1}, "Falha ao instalar o driver. Código: 1", 6},
        {"queue", "lpadmin", {1}, "Não foi possível criar a impressora no Linux.", 7},
        {"default", "lpadmin", {0, 4}, "Não foi possível criar a impressora no Linux.", 8},
    };
    for (const StepFailure &failure : failures) {
        StubSystem system;
        system.setCodes(failure.tool, failure.codes);
        Window window(system);
        window.accept();
        const Dialog dialog = window.pressInstall();
        EXPECT_EQ(dialog.title, QStringLiteral("Erro na Instalação")) << failure.name;
        EXPECT_EQ(dialog.icon, QMessageBox::Critical) << failure.name;
        EXPECT_EQ(dialog.text.toStdString(), failure.text) << failure.name;
        EXPECT_EQ(system.calls().size(), failure.callsMade) << failure.name;
        EXPECT_TRUE(window.form->isVisible()) << failure.name;
        EXPECT_TRUE(window.install().isEnabled()) << failure.name;

        // The user fixes the cause and presses again: everything runs from the start.
        system.setCodes(failure.tool, {0});
        // The log is emptied so that the count of 8 below belongs to the retry alone. The codes
        // had to be replaced as well, because the stub repeats its last code and would fail again.
        system.clearCalls();
        EXPECT_EQ(window.pressInstall().title, QStringLiteral("Instalação Concluída")) << failure.name;
        EXPECT_EQ(system.calls().size(), 8u) << failure.name;
        EXPECT_FALSE(window.form->isVisible()) << failure.name;
    }
}

TEST(DriverInstallerWindow, TheDriverToolsCode3CountsAsSuccess) {
    StubSystem system;
    // The leading 0 is for the udev rule, which is copied by the same tool but belongs to the port
    // step. The three 3s go to the filter, the JPEG pre-filter and the PPD, and the run still goes
    // on to all eight calls.
    system.setCodes("install", {0, 3, 3, 3});
    Window window(system);
    window.accept();
    EXPECT_EQ(window.pressInstall().title, QStringLiteral("Instalação Concluída"));
    EXPECT_EQ(system.calls().size(), 8u);
}

TEST(DriverInstallerWindow, MissingFilesAndToolsFailBeforeAnythingRuns) {
    // `remove` and `text` are functions because the StubSystem, and with it the path named in the
    // message, is made anew for each case in the loop.
    struct Missing {
        const char *name;
        std::function<void(StubSystem &)> remove;
        std::function<std::string(const StubSystem &)> text;
    };
    const std::vector<Missing> cases{
        {"PPD", [](StubSystem &s) { s.removeDriverFile("mtx-r410.ppd"); },
         [](const StubSystem &s) { return "Arquivo do driver não encontrado:\r\n" + s.driverFile("mtx-r410.ppd"); }},
        {"filter", [](StubSystem &s) { s.removeDriverFile("rastertomtxr410"); },
         [](const StubSystem &s) {
             return "Arquivo do driver não encontrado:\r\n" + s.driverFile("rastertomtxr410");
         }},
        {"JPEG pre-filter", [](StubSystem &s) { s.removeDriverFile("mtxr410-jpegtojfif"); },
         [](const StubSystem &s) {
             return "Arquivo do driver não encontrado:\r\n" + s.driverFile("mtxr410-jpegtojfif");
         }},
        {"install", [](StubSystem &s) { s.removeTool("install"); },
         [](const StubSystem &) { return std::string("install não encontrado no Linux."); }},
        {"udevadm", [](StubSystem &s) { s.removeTool("udevadm"); },
         [](const StubSystem &) { return std::string("udevadm não encontrado no Linux."); }},
        {"udev rule", [](StubSystem &s) { s.removeDriverFile("70-mtx-r410.rules"); },
         [](const StubSystem &s) {
             return "70-mtx-r410.rules não encontrado:\r\n" + s.driverFile("70-mtx-r410.rules");
         }},
    };
    for (const Missing &missing : cases) {
        StubSystem system;
        missing.remove(system);
        Window window(system);
        window.accept();
        const Dialog dialog = window.pressInstall();
        EXPECT_EQ(dialog.title, QStringLiteral("Erro na Instalação")) << missing.name;
        // Several of these messages contain "\r\n", so the expected text goes through dialogText
        // as well before it is compared with what the box shows.
        EXPECT_EQ(dialog.text, dialogText(missing.text(system))) << missing.name;
        // Even the PPD, which a full run copies only in its sixth call, is looked for before the
        // first tool starts. A missing file therefore leaves no half-finished installation.
        EXPECT_THAT(system.calls(), IsEmpty()) << missing.name;
        EXPECT_TRUE(window.form->isVisible()) << missing.name;
    }
}

TEST(DriverInstallerWindow, AQueueToolThatCannotStartIsShownAsTheError) {
    StubSystem system;
    system.removeTool("lpadmin");
    Window window(system);
    window.accept();
    const Dialog dialog = window.pressInstall();
    EXPECT_EQ(dialog.title, QStringLiteral("Erro na Instalação"));
    EXPECT_THAT(dialog.text.toStdString(), HasSubstr("Não foi possível iniciar " + system.folder("bin") + "/lpadmin"));
    // Unlike install and udevadm, a missing lpadmin is not reported up front. The rule copy, two
    // udevadm calls and three driver copies have run by then, which makes six.
    EXPECT_EQ(system.calls().size(), 6u);
}

TEST(DriverInstallerWindow, NoPrinterOnUsbStopsBeforeTheQueue) {
    StubSystem system;
    // An empty URI stands for no printer found. The error appears after the same six calls that
    // put the driver in place, and no lpadmin call is logged.
    system.usbUri.clear();
    Window window(system);
    window.accept();
    const Dialog dialog = window.pressInstall();
    EXPECT_EQ(dialog.title, QStringLiteral("Erro na Instalação"));
    EXPECT_THAT(dialog.text.toStdString(), HasSubstr("Impressora MTX-R410 não encontrada na USB"));
    EXPECT_EQ(system.calls().size(), 6u);
}

TEST(DriverInstallerWindow, CancelAsksAndNoLeavesTheWindowAsItWas) {
    StubSystem system;
    Window window(system);
    window.accept();
    Dialog question;
    answerNextDialog(question, QMessageBox::No);
    QTest::mouseClick(&window.cancel(), Qt::LeftButton);
    EXPECT_EQ(question.title, QStringLiteral("Varaset"));
    EXPECT_EQ(question.text, QStringLiteral("Você tem certeza que deseja cancelar a instalação?"));
    EXPECT_EQ(question.icon, QMessageBox::Question);
    // This has to be checked before the second question: the same Dialog is passed again below,
    // and its button list would then hold four texts.
    EXPECT_EQ(question.buttons.size(), 2);
    EXPECT_TRUE(window.form->isVisible());
    EXPECT_TRUE(window.agree().isChecked());
    EXPECT_TRUE(window.install().isEnabled());
    EXPECT_THAT(system.calls(), IsEmpty());

    // Yes closes the window without a tool having run, so cancelling at this point leaves nothing
    // to undo.
    answerNextDialog(question, QMessageBox::Yes);
    QTest::mouseClick(&window.cancel(), Qt::LeftButton);
    EXPECT_FALSE(window.form->isVisible());
    EXPECT_THAT(system.calls(), IsEmpty());
}

TEST(DriverInstallerNetworkAddress, OnlyHostNamesAndAddressesReachTheDeviceUri) {
    for (const char *good : {"192.168.1.87", "printer.local", "mtx-r410"}) {
        EXPECT_TRUE(LinuxDriverPlatform::isHostName(good)) << good;
    }
    for (const char *bad : {"", "-o", "host/path", "a b", "host:9100", "x?y", "user@host", ".local"}) {
        EXPECT_FALSE(LinuxDriverPlatform::isHostName(bad)) << bad;
    }
}

}  // namespace
}  // namespace varaset

namespace varaset {
namespace {

// The rewind is needed because the file was just written: it moves back to the start and allows
// reading after writing. The character is kept as an int so that the byte 0xFF is not mistaken for
// EOF, and the UTF-8 bytes of the messages pass through unchanged.
std::string readBack(std::FILE *file) {
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
    return text;
}

TEST(DriverInstallerUnattended, PrintsTheOutcomeAndFailsWithStatus1) {
    struct Case {
        const char *name;
        std::function<void(StubSystem &)> prepare;
        int status;
        // Functions rather than strings, because the expected text can contain a path inside the
        // StubSystem that the loop creates for the case.
        std::function<std::string(const StubSystem &)> out, err;
    };
    const std::vector<Case> cases{
        {"success", [](StubSystem &) {}, 0,
         [](const StubSystem &) {
             return std::string("Driver instalado com sucesso!\n\nVocê já pode conectar e utilizar a impressora.\n");
         },
         [](const StubSystem &) { return std::string(); }},
        {"queue fails", [](StubSystem &s) { s.setCodes("lpadmin", {1}); }, 1,
         [](const StubSystem &) { return std::string(); },
         [](const StubSystem &) {
             return std::string("Erro na Instalação: Não foi possível criar a impressora no Linux.\n");
         }},
        {"PPD missing", [](StubSystem &s) { s.removeDriverFile("mtx-r410.ppd"); }, 1,
         [](const StubSystem &) { return std::string(); },
         [](const StubSystem &s) {
             // The dialog form of this message has "\r\n" before the path; on the terminal a plain
             // "\n" is expected, and the dialog's title becomes the prefix of the line.
             return "Erro na Instalação: Arquivo do driver não encontrado:\n" + s.driverFile("mtx-r410.ppd") + "\n";
         }},
    };
    for (const Case &c : cases) {
        StubSystem system;
        c.prepare(system);
        const LinuxDriverPlatform platform(system.layout(), Connection{}, system.printSystem());
        // Real temporary files, because installUnattended writes to C streams. tmpfile() deletes
        // its file on closing, and the unique_ptr closes it also when a check ends the test early.
        std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
        std::unique_ptr<std::FILE, decltype(&std::fclose)> err(std::tmpfile(), &std::fclose);
        EXPECT_EQ(installUnattended(platform, out.get(), err.get()), c.status) << c.name;
        EXPECT_EQ(readBack(out.get()), c.out(system)) << c.name;
        EXPECT_EQ(readBack(err.get()), c.err(system)) << c.name;
    }
}

// Without the scheduler lpadmin could only fail after the driver went in: the check
// comes first, names the cause and how to start CUPS, and nothing runs.
TEST(DriverInstallerUnattended, WithoutTheCupsSchedulerItSaysHowToStartItAndRunsNothing) {
    const std::string stopped =
        "O CUPS não está em execução: inicie-o com \"systemctl start cups\" (ou \"service cups start\") e tente de "
        "novo.";
    // Tried with and without a network address, since both kinds of installation need the
    // scheduler for the queue.
    for (const Connection &connection : {Connection{}, Connection{"192.168.1.87"}}) {
        StubSystem system;
        system.schedulerRunning = false;
        const LinuxDriverPlatform platform(system.layout(), connection, system.printSystem());
        std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
        std::unique_ptr<std::FILE, decltype(&std::fclose)> err(std::tmpfile(), &std::fclose);
        EXPECT_EQ(installUnattended(platform, out.get(), err.get()), 1);
        EXPECT_EQ(readBack(err.get()), "Erro na Instalação: " + stopped + "\n");
        EXPECT_THAT(system.calls(), IsEmpty());

        // The removal gets an error file of its own; in the shared one its message would follow
        // the installation's and the exact comparison would fail.
        std::unique_ptr<std::FILE, decltype(&std::fclose)> removalErr(std::tmpfile(), &std::fclose);
        const std::string filter = system.plant("filter", LinuxDriverPlatform::kFilterName);
        EXPECT_EQ(uninstallUnattended(platform, out.get(), removalErr.get()), 1);
        EXPECT_EQ(readBack(removalErr.get()), "Erro na Remoção: " + stopped + "\n");
        // The planted filter has to survive. If files were deleted while the queue cannot be, a
        // queue would remain whose filter is gone.
        EXPECT_TRUE(fs::exists(filter)) << "removed without the queue's removal";
        EXPECT_THAT(system.calls(), IsEmpty());
    }
}

TEST(DriverInstallerRemoval, RemovesTheQueueTheFilesAndTheUdevRuleThenReloadsUdev) {
    StubSystem system;
    // The order matters: the expected output below names these files one by one in the order in
    // which the removal reports them.
    const std::vector<std::string> files{system.plant("filter", LinuxDriverPlatform::kFilterName),
                                         system.plant("filter", LinuxDriverPlatform::kJpegFilterName),
                                         system.plant("ppd", LinuxDriverPlatform::kPpdName),
                                         system.plant("rules.d", LinuxDriverPlatform::kUdevRuleName)};
    const LinuxDriverPlatform platform(system.layout(), Connection{}, system.printSystem());
    std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
    std::unique_ptr<std::FILE, decltype(&std::fclose)> err(std::tmpfile(), &std::fclose);

    EXPECT_EQ(uninstallUnattended(platform, out.get(), err.get()), 0);

    EXPECT_EQ(readBack(out.get()), "Impressora removida: Vorn_Printer_MTX-R410\nArquivo removido: " + files[0] +
                                       "\nArquivo removido: " + files[1] + "\nArquivo removido: " + files[2] +
                                       "\nArquivo removido: " + files[3] + "\nDriver removido com sucesso!\n");
    EXPECT_EQ(readBack(err.get()), "");
    // Udev is reloaded because a rule file was deleted. No trigger follows, unlike in the
    // installation.
    EXPECT_THAT(system.calls(), ElementsAre("lpadmin -x Vorn_Printer_MTX-R410", "udevadm control --reload"));
    for (const std::string &file : files) EXPECT_FALSE(fs::exists(file)) << file;
    // The PPD was the one file in this folder, so the folder is expected to go with it. The text
    // after the check is printed only when the folder is still there.
    EXPECT_FALSE(fs::exists(system.folder("ppd"))) << "the PPD's folder, empty, stays";
}

// What is already gone counts as removed: a second run, or one after an installation
// that stopped half-way, ends well and touches only what is there.
TEST(DriverInstallerRemoval, WhatIsNotThereCountsAsRemoved) {
    struct Case {
        const char *name;
        bool queueExists;
        std::vector<std::string> plantedFolders;
        std::vector<std::string> calls;
        std::string lastLine;
    };
    // No case plants the udev rule, so no udevadm call is expected in any of them. The last case
    // has files but no queue: nothing is passed to lpadmin, yet the outcome is a removal and not
    // "nothing to remove".
    const std::vector<Case> cases{
        {"nothing installed", false, {}, {}, "Nada a remover: o driver não está instalado."},
        {"queue only", true, {}, {"lpadmin -x Vorn_Printer_MTX-R410"}, "Driver removido com sucesso!"},
        {"network install: no udev rule", false, {"filter", "ppd"}, {}, "Driver removido com sucesso!"},
    };
    for (const Case &c : cases) {
        StubSystem system;
        system.queueExists = c.queueExists;
        // Pairs each folder with the file planted in it. The JPEG pre-filter is left out even in
        // the network case, so a partly present driver is covered too.
        const std::vector<std::pair<std::string, const char *>> names{{"filter", LinuxDriverPlatform::kFilterName},
                                                                       {"ppd", LinuxDriverPlatform::kPpdName}};
        for (const auto &[folder, name] : names) {
            if (std::find(c.plantedFolders.begin(), c.plantedFolders.end(), folder) != c.plantedFolders.end()) {
                system.plant(folder, name);
            }
        }
        const LinuxDriverPlatform platform(system.layout(), Connection{}, system.printSystem());
        std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
        std::unique_ptr<std::FILE, decltype(&std::fclose)> err(std::tmpfile(), &std::fclose);
        EXPECT_EQ(uninstallUnattended(platform, out.get(), err.get()), 0) << c.name;
        // A substring is enough because lines about the removed queue and files can come before
        // the closing one.
        EXPECT_THAT(readBack(out.get()), HasSubstr(c.lastLine + "\n")) << c.name;
        EXPECT_EQ(system.calls(), c.calls) << c.name;
    }
}

TEST(DriverInstallerRemoval, AQueueThatStaysStopsTheRemovalBeforeTheFiles) {
    StubSystem system;
    // The queue is removed first, and its failure ends the run with status 1. The filter stays,
    // since the remaining queue would still need it.
    system.setCodes("lpadmin", {1});
    const std::string filter = system.plant("filter", LinuxDriverPlatform::kFilterName);
    const LinuxDriverPlatform platform(system.layout(), Connection{}, system.printSystem());
    std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
    std::unique_ptr<std::FILE, decltype(&std::fclose)> err(std::tmpfile(), &std::fclose);

    EXPECT_EQ(uninstallUnattended(platform, out.get(), err.get()), 1);
    EXPECT_EQ(readBack(err.get()), "Erro na Remoção: Não foi possível remover a impressora Vorn_Printer_MTX-R410 do "
                                   "Linux.\n");
    EXPECT_TRUE(fs::exists(filter));
}

TEST(DriverInstallerProgram, HelpNamesTheOptionsAndABadAddressStopsBeforeAnything) {
    // VARASET is the program's path, set by the build as a string literal. The single quotes keep
    // a path with spaces together, and 2>&1 brings both output streams into the pipe.
    const std::string help = std::string("'") + VARASET + "' --help 2>&1";
    std::string output;
    if (FILE *pipe = ::popen(help.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        // pclose returns the wait status, which is 0 only after a normal exit with code 0. If the
        // pipe could not be opened, `output` stays empty and the checks below fail.
        EXPECT_EQ(::pclose(pipe), 0);
    }
    EXPECT_THAT(output, HasSubstr("--network <HOST>"));
    EXPECT_THAT(output, HasSubstr("--unattended"));
    EXPECT_THAT(output, HasSubstr("--uninstall"));

    // The quotes make 'host/x -o y' a single argument, so the program itself has to refuse it.
    // Status 2 tells a bad command line from a failed installation, which ends with 1.
    const std::string bad = std::string("'") + VARASET + "' --unattended --network 'host/x -o y' > /dev/null 2>&1";
    const int status = std::system(bad.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// The command of a shop's set-up without a scheduler, as the program runs it: the install
// and the removal name the stopped CUPS and how to start it, end with status 1, and leave
// the system's driver folders as they were. Those folders are empty ones of this test's
// own mount namespace, so that nothing of the machine's could be touched.
TEST(DriverInstallerProgram, WithoutCupsTheInstallAndTheRemovalSaySoAndTouchNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for the program's own checks and the test's mounts";
    std::vector<std::string> folders;
    for (const char *folder : {"/usr/lib/cups/filter", "/usr/share/ppd", "/etc/udev/rules.d"}) {
        // A mount needs an existing folder, so those this machine lacks are left out; the check
        // after the loop makes sure that at least one remains.
        if (!fs::is_directory(folder)) continue;
        // The empty tmpfs hides the real contents for as long as it is mounted. This test neither
        // creates the namespace nor unmounts anything, so it relies on being started in a mount
        // namespace of its own.
        ASSERT_EQ(::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755"), 0) << folder;
        folders.emplace_back(folder);
    }
    ASSERT_FALSE(folders.empty());
    // A file with the filter's name stands for an earlier installation, placed in the first folder
    // that exists. It lets the final listing show deletions as well as additions.
    const std::string planted = folders.front() + "/" + LinuxDriverPlatform::kFilterName;
    std::ofstream(planted) << "installed before\n";
    // A port on which nothing listens. CUPS_SERVER points the CUPS library at it below, so the
    // connection is refused and the scheduler counts as stopped even if the machine runs one.
    const int port = ostrel::test::freeLoopbackPort();
    ASSERT_GT(port, 0);
    const std::string output = (fs::path(testing::TempDir()) / "varaset-no-cups").lexically_normal().string();
    struct Case {
        const char *arguments;
        const char *heading;
    };
    for (const Case &c : {Case{"--unattended --network 127.0.0.1", "Erro na Instalação"},
                          Case{"--uninstall", "Erro na Remoção"}}) {
        const std::string command = "CUPS_SERVER=127.0.0.1:" + std::to_string(port) + " '" + VARASET + "' " +
                                    c.arguments + " > '" + output + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(output);
        const std::string said(std::istreambuf_iterator<char>(in), {});
        ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.arguments;
        // The whole output is compared, so the program must print this one line and nothing
        // besides, on either stream.
        EXPECT_EQ(said, std::string(c.heading) +
                            ": O CUPS não está em execução: inicie-o com \"systemctl start cups\" (ou \"service cups "
                            "start\") e tente de novo.\n")
            << c.arguments;
    }
    // Lists the folders after both runs. Exactly the planted path may be found: another entry
    // would mean that the install wrote something, and an empty list that the removal deleted it.
    std::vector<std::string> left;
    for (const std::string &folder : folders) {
        for (const auto &entry : fs::recursive_directory_iterator(folder)) left.push_back(entry.path().string());
    }
    EXPECT_THAT(left, ElementsAre(planted));
}

// Started by a user, the program runs itself through pkexec with its own arguments; when
// the authorisation is refused or pkexec is missing, it says that it needs the
// administrator and stops before any step. Run as nobody, over stub pkexec programs.
TEST(DriverInstallerProgram, WithoutRootItRunsItselfThroughPkexecOrSaysItNeedsTheAdministrator) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    const std::string folder = (std::filesystem::path(testing::TempDir()) / "varaset-as-user").lexically_normal();
    std::filesystem::remove_all(folder);
    for (const char *sub : {"grants", "declines", "none"}) std::filesystem::create_directories(folder + "/" + sub);
    // The grants stub runs as user 65534 and creates `ran` in this folder, so the folder has to be
    // writable for others.
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    // The scripts belong to root but are run by another user, who needs both read and execute
    // permission, because the shell has to read the script.
    auto writeStub = [&](const std::string &path, const std::string &body) {
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
    };
    // The stub writes down the arguments and exits with 0 without running them, so the case ends
    // there and no installation starts.
    writeStub(folder + "/grants/pkexec", "echo \"$@\" > '" + folder + "/ran'; exit 0");
    // pkexec ends with 126 when the user dismisses the authentication dialog.
    writeStub(folder + "/declines/pkexec", "exit 126");
    // The program passes its own path to pkexec, and the comparison at the end expects it absolute
    // and with symbolic links resolved.
    const std::string program = std::filesystem::canonical(VARASET).string();
    struct Case {
        const char *stubs;
        int status;
        bool toldToAskTheAdministrator;
    };
    for (const Case &c : {Case{"grants", 0, false}, Case{"declines", 1, true}, Case{"none", 1, true}}) {
        // Clears the record of the case before. When pkexec is not run successfully the file stays
        // missing, getline reads nothing, and `arguments` remains the empty string expected below.
        std::filesystem::remove(folder + "/ran");
        // setpriv gives up root for user and group 65534 and drops the extra groups before the
        // program starts. The case's folder comes first in PATH, so its pkexec is found before the
        // system's; the folder "none" holds no stub. The redirections are opened by the outer
        // shell, still as root.
        const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups env PATH='" + folder + "/" +
                                    c.stubs + ":/usr/bin:/bin' '" + program +
                                    "' --unattended --network 127.0.0.1 2> '" + folder + "/err' > /dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.stubs;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.stubs;
        std::ifstream err(folder + "/err");
        const std::string told((std::istreambuf_iterator<char>(err)), {});
        EXPECT_EQ(told.find("precisa da permissão do administrador") != std::string::npos, c.toldToAskTheAdministrator)
            << c.stubs << ": " << told;
        std::ifstream ran(folder + "/ran");
        std::string arguments;
        std::getline(ran, arguments);
        // For the granted case the record must be the program's path followed by the same
        // arguments it was started with, so that the run as root does what the user asked for.
        EXPECT_EQ(arguments, c.status == 0 ? program + " --unattended --network 127.0.0.1" : "") << c.stubs;
    }
}

}  // namespace
}  // namespace varaset
