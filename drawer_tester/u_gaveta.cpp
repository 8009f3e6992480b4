/*
 * Builds the main window from the window description and forwards its events to the drawer
 * routines. The constructor places the widgets, connects the click and the watch timer, and ends
 * by opening the printer; the result comes back through showOpenResult(). The printer, the clock
 * and the warning window are borrowed and must outlive their use here, while the watch timer is
 * owned.
 */
#include "u_gaveta.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "colours.h"
#include "event_loop.h"
#include "u_warning.h"
#include "window_description.h"

namespace tillbell {

namespace {

namespace binding = ostrel::binding;
namespace look = description;

QColor colourOf(look::Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

void applyFont(QWidget &widget, const look::Font &font) {
    QFont qfont = widget.font();
    // Without a family in the description the widget keeps the one it already has.
    if (font.family != nullptr) qfont.setFamily(QString::fromUtf8(font.family));
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    // Pixels rather than points, so the text keeps its proportion to the pixel geometry set in
    // place().
    qfont.setPixelSize(font.pixelHeight);
    widget.setFont(qfont);
}

void place(QWidget &widget, const look::Control &control) {
    widget.setObjectName(QString::fromUtf8(control.name));
    const look::Geometry &g = control.geometry;
    widget.setGeometry(g.x, g.y, g.width, g.height);
    applyFont(widget, control.font);
}

}  // namespace

TF_Gaveta::TF_Gaveta(DrawerPrinter &printer, desktop::Clock &clock, const binding::PrinterChoice &port,
                     QWidget *parent)
    : QWidget(parent),
      printer_(printer),
      clock_(clock),
      Button1(new QPushButton(QString::fromUtf8(look::kButton1.text), this)),
      Label1(new QLabel(QString::fromUtf8(look::kLabel1.text), this)),
      T_Status_Printer(clock.createTimer(desktop::Milliseconds(kWatchIntervalMs))) {
    setObjectName(QString::fromUtf8(look::kGaveta.name));
    setWindowTitle(QString::fromUtf8(look::kGaveta.caption));
    setFixedSize(look::kGaveta.clientWidth, look::kGaveta.clientHeight);
    desktop::setBackground(*this, colourOf(look::kGaveta.background));

    place(*Button1, look::kButton1);
    connect(Button1, &QPushButton::clicked, this, &TF_Gaveta::Button1Click);

    place(*Label1, look::kLabel1);
    desktop::setTextColour(*Label1, colourOf(look::kLabel1Found));
    // An explicitly hidden child stays hidden when its window is shown; showOpenResult() reveals
    // it.
    Label1->hide();

    T_Status_Printer->setOnTimer([this] { T_Status_PrinterTimer(); });
    // Comes last because it reports on Label1, which must already be set up.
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
