#include "u_gaveta.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "colours.h"
#include "event_loop.h"
#include "qt_window_kit.h"
#include "u_warning.h"
#include "window_description.h"

namespace tillbell {

namespace {

namespace binding = ostrel::binding;
namespace look = description;

QColor colourOf(look::Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

}  // namespace

TF_Gaveta::TF_Gaveta(DrawerPrinter &printer, desktop::Clock &clock, const binding::PrinterChoice &port,
                     QWidget *parent)
    : QWidget(parent),
      printer_(printer),
      clock_(clock),
      T_Status_Printer(clock.createTimer(desktop::Milliseconds(kWatchIntervalMs))) {
    desktop::qt::applyWindow(*this, look::kGaveta);
    desktop::qt::createWidgets(*this, look::kGaveta);
    Button1 = desktop::qt::widget<QPushButton>(*this, look::kButton1);
    Label1 = desktop::qt::widget<QLabel>(*this, look::kLabel1);
    connect(Button1, &QPushButton::clicked, this, &TF_Gaveta::Button1Click);

    T_Status_Printer->setOnTimer([this] { T_Status_PrinterTimer(); });
    FormCreate(port);
}

TF_Gaveta::~TF_Gaveta() = default;

void TF_Gaveta::FormCreate(const binding::PrinterChoice &port) { formCreate(printer_, port, *this); }

void TF_Gaveta::Button1Click() { button1Click(printer_, clock_, *T_Status_Printer, *this); }

// F_Warning is null until setWarning() is called, which the routine checks.
void TF_Gaveta::T_Status_PrinterTimer() { statusPrinterTimer(printer_, *T_Status_Printer, F_Warning); }

void TF_Gaveta::showOpenResult(bool found) {
    Label1->show();
    // The constructor already gave the label its text and colour for a successful open.
    if (found) return;
    desktop::setTextColour(*Label1, colourOf(look::kLabel1NotFound));
    Label1->setText(QString::fromUtf8(look::kLabel1NotFoundText));
}

void TF_Gaveta::processPendingMessages() { desktop::processPendingMessages(); }

}  // namespace tillbell
