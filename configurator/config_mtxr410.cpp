/*
 * Builds the main window from its description and passes the settings, self-test and
 * factory-default clicks and the monitor's ticks to the shared routines. These answer through the
 * view overrides below, which change the status label and enable or disable the controls. Only the
 * network button is decided here, since it needs just a question and a dialog set from outside.
 */
#include "config_mtxr410.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "colours.h"
#include "event_loop.h"
#include "message_dialog.h"
#include "qt_window_kit.h"
#include "window_description.h"

namespace configurator {

namespace look = description;

namespace {

QColor colourOf(look::Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

}  // namespace

// presence_ is declared before routines_, so the reference handed over here is already valid. The
// routines also receive this window while its widget pointers are still null, which works because
// their constructor only stores the reference.
TForm1::TForm1(ConfigFunctions &functions, desktop::Clock &clock, std::unique_ptr<PrinterPresence> presence,
               QWidget *parent)
    : QWidget(parent),
      presence_(std::move(presence)),
      routines_(functions, clock, *presence_, *this),
      TMonitor(clock.createTimer(desktop::Milliseconds(kMonitorIntervalMs))) {
    desktop::qt::applyWindow(*this, look::kForm1);
    desktop::qt::createWidgets(*this, look::kForm1);
    Label1 = desktop::qt::widget<QLabel>(*this, look::kLabel1);
    GB_Geral = desktop::qt::widget<QGroupBox>(*this, look::kGB_Geral);
    BntConfigDefault = desktop::qt::widget<QPushButton>(*this, look::kBntConfigDefault);

    QFont statusFont = Label1->font();
    statusFont.setUnderline(look::kStatusUnderlined);
    Label1->setFont(statusFont);
    desktop::setTextColour(*Label1, colourOf(look::kStatusAtStartColour));

    // Widgets are found by the object names in the description, so the description must name a
    // combo box and a button that createWidgets made.
    for (const look::SettingGroup &group : look::kSettingGroups) {
        auto *combo = findChild<QComboBox *>(QString::fromUtf8(group.dropDown));
        combo->setEditable(group.typed);
        // Typed text is compared as typed: no completion (it would turn "on" into "ON") and
        // nothing added to the fixed choices when Enter is pressed. A drop-down that takes
        // no typing has no completer to remove, and Qt warns when asked to.
        if (group.typed) combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCurrentIndex(group.initialChoice);
        auto *change = findChild<QPushButton *>(QString::fromUtf8(group.button));
        // The text is read at the click, not at connection time, so a typed value counts as well
        // as a chosen one.
        connect(change, &QPushButton::clicked, this, [this, combo, handler = group.handler] {
            routines_.settingButtonClick(handler, combo->currentText().toStdString());
        });
    }

    connect(BntConfigDefault, &QPushButton::clicked, this, &TForm1::BntConfigDefaultClick);
    connect(desktop::qt::widget<QPushButton>(*this, look::kBtnAutoTest), &QPushButton::clicked, this,
            &TForm1::BtnAutoTestClick);
    connect(desktop::qt::widget<QPushButton>(*this, look::kBtnRede), &QPushButton::clicked, this,
            &TForm1::BtnRedeClick);

    // The monitor starts only after the widgets it updates have been found.
    TMonitor->setOnTimer([this] { TMonitorTimer(); });
    TMonitor->setEnabled(true);
    FormCreate();
}

// Members are destroyed in reverse order of declaration, so the timer, whose callback uses this
// window, goes before routines_ and presence_.
TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent *event) {
    // rect() has its origin at 0,0, so its centre is half the window's size: in a 1920x1040 area a
    // 400x300 window moves to 959-199, 519-149, that is 760, 370.
    if (const QScreen *desktop = screen()) move(desktop->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
}

void TForm1::FormCreate() {
    setWindowTitle(QString::fromUtf8(look::kMainCaption));
    // absolutePath() ends without a separator, and the line-spacing routine appends a bare file
    // name to Here.
    Here = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toStdString() + "/";
}

void TForm1::showStatus(const std::string &text, look::Rgb colour) {
    Label1->setText(QString::fromStdString(text));
    desktop::setTextColour(*Label1, colourOf(colour));
}

void TForm1::setSettingsEnabled(bool enabled) { GB_Geral->setEnabled(enabled); }
// Each monitor tick copies this state to the factory-default button.
bool TForm1::settingsEnabled() const { return GB_Geral->isEnabled(); }
void TForm1::setFactoryDefaultsEnabled(bool enabled) { BntConfigDefault->setEnabled(enabled); }
void TForm1::processPendingMessages() { desktop::processPendingMessages(); }

void TForm1::BtnRedeClick() {
    const int answer =
        desktop::messageDialog(this, QString(), QString::fromUtf8(look::kNetworkQuestion),
                               desktop::MessageType::Warning, desktop::Yes | desktop::No, desktop::mrYes);
    if (answer != desktop::mrYes || FNetWork == nullptr) return;
    // The dialog may already be open behind this window, where show() alone would not bring it
    // forward.
    FNetWork->show();
    FNetWork->raise();
    FNetWork->activateWindow();
}

}  // namespace configurator
