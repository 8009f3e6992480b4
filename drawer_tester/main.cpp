// Tillbell: pulses the cash drawer on the printer's drawer port and shows a blinking
// warning while the drawer stays open.
#include <QApplication>

#include "clock.h"
#include "tool_command_line.h"
#include "u_funcoes.h"
#include "u_gaveta.h"
#include "u_warning.h"

int main(int argc, char **argv) {
    const std::unique_ptr<QCoreApplication> application = desktop::createToolApplication(argc, argv);
    // Set before the command line is read, because the message about a bad printer starts with
    // this name.
    QCoreApplication::setApplicationName(QStringLiteral("Tillbell"));

    const ostrel::binding::PrinterChoice port = desktop::printerFromCommandLine(
        *application,
        QStringLiteral("Cash drawer tester for the MTX-R410: \"Abrir Gaveta\" pulses the drawer on the printer's "
                       "drawer port, then the drawer sensor is watched twice a second and a blinking red window "
                       "shows while the drawer stays open."));

    desktop::SystemClock clock;
    tillbell::DrawerPrinter printer;
    tillbell::TF_Gaveta F_Gaveta(printer, clock, port);
    // Borrows the watch timer owned by F_Gaveta, so it is declared after F_Gaveta and destroyed
    // before it.
    tillbell::TF_Warning F_Warning(printer, clock, F_Gaveta.statusTimer());
    // Qt leaves this window out when it decides whether the last window has closed, so a visible
    // warning does not keep the program running.
    F_Warning.setAttribute(Qt::WA_QuitOnClose, false);
    F_Gaveta.setWarning(&F_Warning);
    F_Gaveta.show();
    return QApplication::exec();
}
