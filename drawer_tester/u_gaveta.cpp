#include "u_gaveta.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "colours.h"
#include "event_loop.h"
#include "u_warning.h"

namespace tillbell {

namespace {

namespace binding = ostrel::binding;

// The X desktop has no colour of its own to take, so the window uses the black that a
// desktop behind a picture reports.
const QColor kDesktopColour(0x00, 0x00, 0x00);
const QColor kLime(0x00, 0xFF, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

}  // namespace

TF_Gaveta::TF_Gaveta(DrawerPrinter &printer, desktop::Clock &clock, const binding::PrinterChoice &port,
                     QWidget *parent)
    : QWidget(parent),
      printer_(printer),
      clock_(clock),
      Button1(new QPushButton(QStringLiteral("Abrir Gaveta"), this)),
      Label1(new QLabel(QStringLiteral(" Impressora localizada e iniciada"), this)),
      T_Status_Printer(clock.createTimer(desktop::Milliseconds(kWatchIntervalMs))) {
    setObjectName("F_Gaveta");
    setWindowTitle(QStringLiteral("Teste de gaveta"));
    setFixedSize(324, 242);
    desktop::setBackground(*this, kDesktopColour);

    Button1->setObjectName("Button1");
    Button1->setGeometry(30, 16, 264, 161);
    QFont buttonFont = Button1->font();
    buttonFont.setBold(true);
    buttonFont.setPixelSize(28);
    Button1->setFont(buttonFont);
    connect(Button1, &QPushButton::clicked, this, &TF_Gaveta::Button1Click);

    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 196, 308, 28);
    QFont labelFont = Label1->font();
    labelFont.setBold(true);
    labelFont.setItalic(true);
    labelFont.setPixelSize(16);
    Label1->setFont(labelFont);
    desktop::setTextColour(*Label1, kLime);
    Label1->hide();

    T_Status_Printer->setOnTimer([this] { T_Status_PrinterTimer(); });
    FormCreate(port);
}

TF_Gaveta::~TF_Gaveta() = default;

void TF_Gaveta::FormCreate(const binding::PrinterChoice &port) {
    printer_.PrtHandle = binding::POS_Port_OpenA(port.name.c_str(), port.portType, 0, 0);
    Label1->show();
    if (printer_.PrtHandle < 0) {
        desktop::setTextColour(*Label1, kRed);
        Label1->setText(QStringLiteral("Impressora Não localizada!!"));
    }
}

void TF_Gaveta::Button1Click() {
    if (printer_.PrtHandle < 0) return;
    binding::POS_Control_CashDraw(printer_.PrtHandle, 1, 5, 5);
    desktop::processPendingMessages();
    clock_.sleep(desktop::Milliseconds(kWaitAfterPulseMs));
    T_Status_Printer->setEnabled(true);
}

void TF_Gaveta::T_Status_PrinterTimer() {
    if (printer_.LE_STATUS(binding::QPrinterStatus) != binding::kDrawerOpen) return;
    T_Status_Printer->setEnabled(false);
    if (F_Warning == nullptr) return;
    F_Warning->setWarningText(QStringLiteral("GAVETA ABERTA"));
    F_Warning->show();
}

}  // namespace tillbell
