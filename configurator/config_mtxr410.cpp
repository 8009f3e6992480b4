/*
 * Runs the configuration window: a periodic tick asks the presence object whether the printer is
 * there, opens it or drops its handle and switches the controls to match, while the buttons send
 * settings through ConfigFunctions. The setting groups are built from constant tables, and all but
 * line spacing share one path that enters configuration mode, converts the chosen text to a byte,
 * sends it and leaves. The handle in ConfigFunctions is shared by the tick and the buttons. A
 * factory reset clears the connected flag and raises ENDED_Config, leaving the reopening and the
 * test page to a later tick.
 */
#include "config_mtxr410.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <array>
#include <functional>

#include "colours.h"
#include "event_loop.h"
#include "message_dialog.h"
#include "regular_file.h"
#include "tool_binding.h"

namespace configurator {

namespace binding = ostrel::binding;

namespace {

// Colours as the window shows them.
const QColor kGrey(0x8F, 0x8F, 0x8F);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kGreen(0x00, 0xFF, 0x00);
// Shown when a connected printer goes away; the text at start-up uses kRed.
const QColor kDarkRed(0xA8, 0x00, 0x00);

using TextToValue = std::optional<Byte> (*)(const QString &text);
using Routine = bool (ConfigFunctions::*)(Byte);

// Says whether changeSetting() sends the leave command in every case once the mode was entered, or
// only after the value was sent.
enum class Leave { Always, OnSuccess };

// Exact comparisons, case included: "on" typed by hand is not "ON".
std::optional<Byte> usbClass(const QString &t) { return t == "USB: Printer" ? 0 : 1; }
// Text that matches neither ON nor ERROR, typed text included, gives 0.
std::optional<Byte> buzzer(const QString &t) { return t == "ON" ? 1 : t == "ERROR" ? 2 : 0; }
// The 200 mm/s choice has no comparison of its own: it is the fallback, so unknown text also gives
// 1.
std::optional<Byte> speed(const QString &t) { return t == "140 mm/s" ? 0 : t == "180 mm/s" ? 2 : 1; }
std::optional<Byte> offOrOn(const QString &t) { return t == "OFF" ? 0 : 1; }
std::optional<Byte> font(const QString &t) { return t == "12x24 dots" ? 0 : 1; }
// The one converter here that can refuse a text; changeSetting() then sends no value.
std::optional<Byte> density(const QString &t) {
    if (t == "Baixa") return 0;
    if (t == "Media") return 1;
    if (t == "Alta") return 2;
    return std::nullopt;
}

// The dots go to the line-spacing command, and feedLines goes to the paper cut that ends the test
// print.
struct LineSpacing {
    const char *text;
    Byte dots;
    int feedLines;
};

// The labelled distances at 8 dots per millimetre; each spacing times its feed is 198 to
// 240 dots.
constexpr std::array<LineSpacing, 8> kLineSpacings = {{{"0,6 mm", 5, 47},
                                                       {"0,8 mm", 6, 37},
                                                       {"1,0 mm", 8, 25},
                                                       {"1,2 mm", 10, 20},
                                                       {"2,0 mm", 16, 15},
                                                       {"2,2 mm", 18, 11},
                                                       {"3,0 mm", 24, 9},
                                                       {"4,0 mm", 32, 7}}};
// A text that names no spacing sends none: the printer keeps its own (30 dots by default),
// and 7 lines of it are 210 dots, within the table's range.
constexpr int kUnmatchedFeedLines = 7;
constexpr desktop::Milliseconds kLineSpacingTestWait{800};
constexpr desktop::Milliseconds kFactoryDefaultsWait{200};

}  // namespace

// One row of the window's settings table. The comboName must start with a three-character prefix,
// which addSettingGroup() strips. The initializer_list does not own its elements: this works
// because the groups are namespace-scope constants initialised directly with braces, which keeps
// the array alive as long as the group. A copy of a group would still point to the first one's
// array.
struct SettingGroup {
    const char *caption;
    const char *comboName;
    const char *buttonName;
    std::initializer_list<const char *> choices;
    const char *initial;
    bool editable;
    TextToValue value;
    Routine routine;
    Leave leave;
};

namespace {

// Not editable, so the text is one of the two choices and usbClass() needs to test for only one of
// them.
const SettingGroup kUsbClass{"Classe de Comunicação USB", "CB_USBType", "BtnUSBMode", {"USB: Printer", "USB VCP"},
                             "USB: Printer", false, usbClass, &ConfigFunctions::USBModeType, Leave::OnSuccess};
const SettingGroup kBuzzer{"Buzzer / Buzina", "CB_BuzzerMode", "BtnBuzzer", {"OFF", "ON", "ERROR"}, "OFF", true, buzzer,
                           &ConfigFunctions::BuzzerMode, Leave::Always};
const SettingGroup kSpeed{"Velocidade de Impressão", "CB_Speed", "BtnSpeed", {"140 mm/s", "180 mm/s", "200 mm/s"},
                          "140 mm/s", true, speed, &ConfigFunctions::SetPrinterSpeed, Leave::Always};
const SettingGroup kReprint{"Reimprimir se fim de Papel", "CB_Reprint", "BtnReprint", {"OFF", "ON"}, "OFF", true,
                            offOrOn, &ConfigFunctions::SetReprint, Leave::OnSuccess};
const SettingGroup kNearPaper{"Fim de Papel", "CB_NearPaper", "BtnNearPaper", {"OFF", "ON"}, "OFF", true, offOrOn,
                              &ConfigFunctions::SetNearPaper, Leave::OnSuccess};
const SettingGroup kFontSize{"Padrão de Fonte", "CB_FontSize", "BtnFontSize", {"12x24 dots", "09x17 dots"},
                             "12x24 dots", true, font, &ConfigFunctions::SetFontSize, Leave::OnSuccess};
// Has no converter or routine because BtnLineSpaceClick() handles it; it must not be passed to
// changeSetting(), which would call through the null pointers. The two blank choices match no
// entry of kLineSpacings.
const SettingGroup kLineSpace{"Espaço entre Linhas", "CB_LineSpace", "BtnLineSpace",
                              {"0,6 mm", "0,8 mm", "1,0 mm", "1,2 mm", "2,0 mm", "2,2 mm", "3,0 mm", "4,0 mm", "", ""},
                              "1,0 mm", true, nullptr, nullptr, Leave::Always};
const SettingGroup kDensity{"Densidade de Impressão", "CB_Density", "BtnDensity", {"Baixa", "Media", "Alta"}, "Media",
                            true, density, &ConfigFunctions::SetPrintDensity, Leave::Always};

// The parent widget owns the button and deletes it. The text is read as UTF-8, which the accented
// captions need.
QPushButton *button(QWidget *parent, const char *name, const char *text, QRect geometry) {
    auto *created = new QPushButton(QString::fromUtf8(text), parent);
    created->setObjectName(name);
    created->setGeometry(geometry);
    return created;
}

}  // namespace

// Label1 is created inside GroupBox1, so the class must declare GroupBox1 first: members are
// initialised in declaration order, whatever the order written here. The timer is created here but
// switched on only after the widgets exist, since its tick uses them.
TForm1::TForm1(ConfigFunctions &functions, desktop::Clock &clock, std::unique_ptr<PrinterPresence> presence,
               QWidget *parent)
    : QWidget(parent),
      functions_(functions),
      clock_(clock),
      presence_(std::move(presence)),
      GroupBox1(new QGroupBox(QStringLiteral("Status da Impressora"), this)),
      Label1(new QLabel(QStringLiteral("MTX-R410 Desconectada"), GroupBox1)),
      GB_Geral(new QGroupBox(QStringLiteral("Configurações da Impressora"), this)),
      BntConfigDefault(button(this, "BntConfigDefault", "Configurar Padrão de Fabrica", {8, 600, 517, 30})),
      BtnAutoTest(button(this, "BtnAutoTest", "Imprime Auto Teste", {8, 640, 254, 48})),
      BtnRede(button(this, "BtnRede", "Parâmetros de Rede", {271, 640, 254, 48})),
      TMonitor(clock.createTimer(desktop::Milliseconds(kMonitorIntervalMs))) {
    setObjectName("Form1");
    // The size follows from the controls: 8 + 517 + 8 = 533 wide, and the bottom buttons end at
    // 640 + 48, plus 8, giving 696.
    setFixedSize(533, 696);
    desktop::setBackground(*this, kGrey);

    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 8, 517, 64);
    Label1->setObjectName("Label1");
    Label1->setGeometry(12, 24, 493, 30);
    QFont statusFont = Label1->font();
    statusFont.setBold(true);
    statusFont.setUnderline(true);
    statusFont.setPixelSize(18);
    Label1->setFont(statusFont);
    desktop::setTextColour(*Label1, kRed);

    GB_Geral->setObjectName("GB_Geral");
    GB_Geral->setGeometry(8, 80, 517, 512);
    // Disabling the group box disables all the settings inside it until a tick finds the printer.
    GB_Geral->setEnabled(false);
    CB_USBType = addSettingGroup(kUsbClass, 0, 0, &TForm1::BtnUSBModeClick);
    CB_BuzzerMode = addSettingGroup(kBuzzer, 1, 0, &TForm1::BtnBuzzerClick);
    CB_Speed = addSettingGroup(kSpeed, 0, 1, &TForm1::BtnSpeedClick);
    CB_Reprint = addSettingGroup(kReprint, 1, 1, &TForm1::BtnReprintClick);
    CB_NearPaper = addSettingGroup(kNearPaper, 0, 2, &TForm1::BtnNearPaperClick);
    CB_FontSize = addSettingGroup(kFontSize, 1, 2, &TForm1::BtnFontSizeClick);
    CB_LineSpace = addSettingGroup(kLineSpace, 0, 3, &TForm1::BtnLineSpaceClick);
    CB_Density = addSettingGroup(kDensity, 1, 3, &TForm1::BtnDensityClick);

    // This button lies outside GB_Geral, so it has to be disabled separately; the tick keeps the
    // two in step.
    BntConfigDefault->setEnabled(false);
    connect(BntConfigDefault, &QPushButton::clicked, this, &TForm1::BntConfigDefaultClick);
    connect(BtnAutoTest, &QPushButton::clicked, this, &TForm1::BtnAutoTestClick);
    connect(BtnRede, &QPushButton::clicked, this, &TForm1::BtnRedeClick);

    TMonitor->setOnTimer([this] { TMonitorTimer(); });
    TMonitor->setEnabled(true);
    FormCreate();
}

TForm1::~TForm1() = default;

// Builds one box with its label, list and button in a grid of two columns and four rows. The steps
// of 254 and 121 are the box size plus a gap of 8. Column 1, row 3 starts at 262, 385 and ends at
// 508, 498, inside the 517 x 512 parent. The list is returned because the click handlers read its
// text.
QComboBox *TForm1::addSettingGroup(const SettingGroup &group, int column, int row, void (TForm1::*handler)()) {
    auto *box = new QGroupBox(QString::fromUtf8(group.caption), GB_Geral);
    // Adding 3 skips the "CB_" prefix, so CB_Speed gives GB_Speed.
    box->setObjectName(QStringLiteral("GB_") + QString::fromUtf8(group.comboName + 3));
    box->setGeometry(8 + column * 254, 22 + row * 121, 246, 113);
    auto *label = new QLabel(QStringLiteral("Selecionar:"), box);
    label->setGeometry(10, 22, 226, 18);
    auto *combo = new QComboBox(box);
    combo->setObjectName(group.comboName);
    combo->setGeometry(10, 42, 226, 26);
    combo->setEditable(group.editable);
    // Typed text is compared as typed: no completion (it would turn "on" into "ON") and
    // nothing added to the fixed choices when Enter is pressed. A drop-down that takes no
    // typing has no completer to remove, and Qt warns when asked to.
    if (group.editable) combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const char *choice : group.choices) combo->addItem(QString::fromUtf8(choice));
    // An initial text missing from the choices would give index -1, which selects nothing.
    combo->setCurrentIndex(combo->findText(QString::fromUtf8(group.initial)));
    QPushButton *change = button(box, group.buttonName, "Alterar Parâmetro", {10, 76, 226, 28});
    connect(change, &QPushButton::clicked, this, handler);
    return combo;
}

// Centres the window on the part of the screen not taken by panels each time it is shown, before
// the base class handles the event.
void TForm1::showEvent(QShowEvent *event) {
    if (const QScreen *desktop = screen()) move(desktop->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
}

void TForm1::FormCreate() {
    setWindowTitle(QStringLiteral("Olvane - MTX-R410 V1.6  Vorn Diveroroze"));
    // The trailing slash lets file names be appended directly. The folder is the program's own, so
    // the working directory does not matter.
    Here = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toStdString() + "/";
}

// Changes the label, the colour, the settings group and the connected flag together, so that the
// window does not contradict the state the next tick starts from.
void TForm1::showConnection(const QString &text, const QColor &colour, bool connected) {
    Label1->setText(text);
    desktop::setTextColour(*Label1, colour);
    GB_Geral->setEnabled(connected);
    FConnected = connected;
}

// Acts on changes only: a printer that appears is opened, one that disappears has its handle
// dropped, and an unchanged state leaves the handle and the label alone.
void TForm1::TMonitorTimer() {
    // The handle is passed on only while connected; otherwise the presence object gets an empty
    // optional, not an old handle.
    const Sighting sighting =
        presence_->look(FConnected ? std::optional(functions_.PrtHandle) : std::nullopt);
    if (sighting.present && !FConnected) {
        // The open's result is not examined: a failed open shows up as failed commands
        // (and, for a network printer, as no connection at the next tick).
        functions_.PrtHandle = binding::POS_Port_OpenA(sighting.port.name.c_str(), sighting.port.portType, 0, 0);
        showConnection(QString::fromStdString(sighting.status), kGreen, true);
    } else if (!sighting.present && FConnected) {
        // A handle that is already negative keeps its value.
        if (functions_.PrtHandle >= 0) functions_.PrtHandle = -1;
        showConnection(QStringLiteral("MTX-R410 Desconectada."), kDarkRed, false);
    }
    desktop::processPendingMessages();
    // Comes after the opening step, so if this tick has just reopened the printer, the page goes
    // out on the new handle. Clearing the flag limits it to one page per reset.
    if (ENDED_Config) {
        binding::POS_Control_PrintTestpage(functions_.PrtHandle);
        ENDED_Config = false;
    }
    BntConfigDefault->setEnabled(GB_Geral->isEnabled());
}

// The shared path of the one-byte settings. If entering the mode fails, nothing more is sent.
// Choosing ERROR for the buzzer sends 1B 09, then 1B 1F 02, then 1B 15, with waits of 300, 200 and
// 300 ms.
void TForm1::changeSetting(const SettingGroup &group, const QComboBox &choice) {
    if (!functions_.ConfMode(true)) return;
    const std::optional<Byte> value = group.value(choice.currentText());
    // The optional is tested first, so a refused text neither reads an empty value nor calls the
    // routine, and counts as not sent.
    const bool sent = value && (functions_.*group.routine)(*value);
    // A density text that matches nothing still leaves the mode, because that group is marked
    // Always.
    if (group.leave == Leave::Always || sent) functions_.ConfMode(false);
}

// Each handler must pair a group with the list built from it, since the group's converter
// interprets that list's text.
void TForm1::BtnUSBModeClick() { changeSetting(kUsbClass, *CB_USBType); }
void TForm1::BtnBuzzerClick() { changeSetting(kBuzzer, *CB_BuzzerMode); }
void TForm1::BtnSpeedClick() { changeSetting(kSpeed, *CB_Speed); }
void TForm1::BtnReprintClick() { changeSetting(kReprint, *CB_Reprint); }
void TForm1::BtnNearPaperClick() { changeSetting(kNearPaper, *CB_NearPaper); }
void TForm1::BtnFontSizeClick() { changeSetting(kFontSize, *CB_FontSize); }
void TForm1::BtnDensityClick() { changeSetting(kDensity, *CB_Density); }

// Applies the spacing and prints a sample with it, without entering configuration mode.
void TForm1::BtnLineSpaceClick() {
    const QString text = CB_LineSpace->currentText();
    int feedLines = kUnmatchedFeedLines;
    for (const LineSpacing &spacing : kLineSpacings) {
        // The table's texts are all different, so at most one entry is applied even though the
        // loop runs to the end.
        if (text != QString::fromUtf8(spacing.text)) continue;
        functions_.SetLineSpacing(spacing.dots);
        feedLines = spacing.feedLines;
    }
    clock_.sleep(kLineSpacingTestWait);
    // Eight-bit text, as the printer's code pages take it.
    const QByteArray line = (QStringLiteral("TESTE DE IMPRESSAO - Espaco entre Linhas: ") + text).toLatin1();
    binding::POS_Output_PrintStringA(functions_.PrtHandle, line.constData());
    const RegularFile receipt(Here + "Cupom.txt");
    // The receipt is optional: if it cannot be opened, the test line alone is printed before the
    // cut.
    if (receipt.isOpen()) binding::POS_Output_SendLocalFileA(functions_.PrtHandle, receipt.openPath().c_str());
    // The feed depends on the spacing just set: for "2,0 mm", 15 lines of 16 dots are 240 dots, or
    // 30 mm at 8 dots per millimetre.
    binding::POS_Control_CutPaper(functions_.PrtHandle, 1, feedLines);
}

void TForm1::BntConfigDefaultClick() { Default_Config(); }

void TForm1::Default_Config() {
    // Cleared before the sends, so a tick that runs before the end of this method does not print
    // the page for an earlier request.
    ENDED_Config = false;
    functions_.SendFactoryDefaults();
    clock_.sleep(kFactoryDefaultsWait);
    desktop::processPendingMessages();
    // The next tick that sees the printer opens it again and prints the self-test page.
    FConnected = false;
    // Raised last, once the settings are sent and FConnected is cleared, so a tick that sees it
    // also sees the request to reopen.
    ENDED_Config = true;
}

void TForm1::BtnAutoTestClick() { binding::POS_Control_PrintTestpage(functions_.PrtHandle); }

void TForm1::BtnRedeClick() {
    const int answer = desktop::messageDialog(
        this, QString(),
        QStringLiteral("Para configurar os Parâmetros de rede, A impressora deve estar Conectada pela porta ETH."),
        desktop::MessageType::Warning, desktop::Yes | desktop::No, desktop::mrYes);
    // Any answer other than Yes stops here, and so does a network window that has not been set.
    if (answer != desktop::mrYes || FNetWork == nullptr) return;
    FNetWork->show();
    // show() does nothing for a window that is already visible, so raising and activating bring it
    // to the front.
    FNetWork->raise();
    FNetWork->activateWindow();
}

}  // namespace configurator
