#include "u_warning.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>

#include "colours.h"
#include "qt_window_kit.h"
#include "window_description.h"

namespace tillbell {

namespace {

namespace look = description;

QColor colourOf(look::Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

// The described face where the system has it; the heaviest face the fonts-dejavu-core
// package brings stands in for it on Linux.
QFont warningFont() {
    const look::Font &described = look::kLWarning.font;
    QFont font;
    // Qt tries the families in order, so the second is used only when the first is not installed.
    font.setFamilies({QString::fromUtf8(described.family), QStringLiteral("DejaVu Sans")});
    font.setBold(described.bold);
    font.setItalic(described.italic);
    font.setPixelSize(described.pixelHeight);
    return font;
}

}  // namespace

TF_Warning::TF_Warning(DrawerPrinter &printer, desktop::Clock &clock, desktop::Timer &watch, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      printer_(printer),
      watch_(watch),
      Timer1(clock.createTimer(desktop::Milliseconds(kBlinkIntervalMs))) {
    desktop::qt::applyWindow(*this, look::kWarning);
    desktop::qt::createWidgets(*this, look::kWarning);
    L_Warning = desktop::qt::widget<QLabel>(*this, look::kLWarning);
    L_Warning->setAlignment(Qt::AlignCenter);
    L_Warning->setFont(warningFont());

    Timer1->setOnTimer([this] { Timer1Timer(); });
}

TF_Warning::~TF_Warning() = default;

void TF_Warning::setWarningText(const QString &text) { L_Warning->setText(text); }

void TF_Warning::FormShow() { Timer1->setEnabled(true); }

void TF_Warning::FormClose() { Timer1->setEnabled(false); }

void TF_Warning::Timer1Timer() { timer1Timer(printer_, watch_, *this); }

// The conversion to QString selects the other overload; passing the pointer on would call this one
// again without end.
void TF_Warning::setWarningText(const char *text) { setWarningText(QString::fromUtf8(text)); }

bool TF_Warning::warningTextIsBlack() const {
    // The blink alternates only if setTextColour() changes this same palette role.
    return L_Warning->palette().color(QPalette::WindowText) == colourOf(look::kWarningText);
}

void TF_Warning::setWarningTextBlack(bool black) {
    desktop::setTextColour(*L_Warning, colourOf(black ? look::kWarningText : look::kWarningBlink));
}

void TF_Warning::showEvent(QShowEvent *event) {
    // rect().center() is relative to the window, so the difference is the top-left corner that
    // centres it in the usable screen area.
    if (const QScreen *desktop = screen()) move(desktop->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
    FormShow();
}

void TF_Warning::closeEvent(QCloseEvent *event) {
    // An accepted close only hides the window, so the timer has to be stopped here; the same
    // window can be shown again later.
    FormClose();
    event->accept();
}

}  // namespace tillbell
