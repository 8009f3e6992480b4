/*
 * Decides when the drawer is polled and what the windows show. A click pulses the drawer and
 * starts the watch; an open reading stops the watch and shows the warning, whose blink timer then
 * does the polling until a closed reading starts the watch again.
 */
#include "drawer_routines.h"

#include "tool_binding.h"
#include "window_description.h"

namespace tillbell {

namespace binding = ostrel::binding;

void formCreate(DrawerPrinter &printer, const binding::PrinterChoice &port, GavetaView &view) {
    printer.PrtHandle = binding::POS_Port_OpenA(port.name.c_str(), port.portType, 0, 0);
    view.showOpenResult(printer.PrtHandle >= 0);
}

void button1Click(DrawerPrinter &printer, desktop::Clock &clock, desktop::Timer &watch, GavetaView &view) {
    if (printer.PrtHandle < 0) return;
    binding::POS_Control_CashDraw(printer.PrtHandle, 1, 5, 5);
    view.processPendingMessages();
    clock.sleep(desktop::Milliseconds(kWaitAfterPulseMs));
    // From a stopped watch, the first poll comes about 500 + 500 ms after the pulse.
    watch.setEnabled(true);
}

void statusPrinterTimer(DrawerPrinter &printer, desktop::Timer &watch, WarningView *warning) {
    // A failed query is negative, so it does not count as open and the watch goes on.
    if (printer.LE_STATUS(binding::QPrinterStatus) != binding::kDrawerOpen) return;
    watch.setEnabled(false);
    if (warning == nullptr) return;
    warning->setWarningText(description::kLWarning.text);
    warning->showWarning();
}

void timer1Timer(DrawerPrinter &printer, desktop::Timer &watch, WarningView &warning) {
    warning.setWarningTextBlack(!warning.warningTextIsBlack());
    if (printer.LE_STATUS(binding::QPrinterStatus) == binding::kDrawerClosed) {
        watch.setEnabled(true);
        warning.closeWarning();
    }
}

}  // namespace tillbell
