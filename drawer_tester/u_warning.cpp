#include "u_warning.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>

#include "colours.h"

namespace tillbell {

namespace {

namespace binding = ostrel::binding;

// The heaviest face the fonts-dejavu-core package brings, standing in for a black
// sans-serif display face.
QFont warningFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setItalic(true);
    font.setPixelSize(64);
    return font;
}

}  // namespace

TF_Warning::TF_Warning(DrawerPrinter &printer, desktop::Clock &clock, desktop::Timer &watch, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      printer_(printer),
      watch_(watch),
      L_Warning(new QLabel(QStringLiteral("GAVETA ABERTA"), this)),
      Timer1(clock.createTimer(desktop::Milliseconds(kBlinkIntervalMs))) {
    setObjectName("F_Warning");
    setFixedSize(905, 262);
    desktop::setBackground(*this, Qt::red);

    L_Warning->setObjectName("L_Warning");
    L_Warning->setGeometry(rect());
    L_Warning->setAlignment(Qt::AlignCenter);
    L_Warning->setFont(warningFont());
    desktop::setTextColour(*L_Warning, Qt::black);

    Timer1->setOnTimer([this] { Timer1Timer(); });
}

TF_Warning::~TF_Warning() = default;

void TF_Warning::setWarningText(const QString &text) { L_Warning->setText(text); }

void TF_Warning::FormShow() { Timer1->setEnabled(true); }

void TF_Warning::FormClose() { Timer1->setEnabled(false); }

void TF_Warning::Timer1Timer() {
    const bool black = L_Warning->palette().color(QPalette::WindowText) == QColor(Qt::black);
    desktop::setTextColour(*L_Warning, black ? Qt::white : Qt::black);
    if (printer_.LE_STATUS(binding::QPrinterStatus) == binding::kDrawerClosed) {
        watch_.setEnabled(true);
        close();
    }
}

void TF_Warning::showEvent(QShowEvent *event) {
    if (const QScreen *desktop = screen()) move(desktop->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
    FormShow();
}

void TF_Warning::closeEvent(QCloseEvent *event) {
    FormClose();
    event->accept();
}

}  // namespace tillbell
