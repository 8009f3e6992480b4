// Olvane: finds the MTX-R410, shows whether it is connected, and changes the settings the
// printer stores.
#include <QApplication>

#include "clock.h"
#include "config_functions.h"
#include "config_mtxr410.h"
#include "tool_command_line.h"
#include "printer_presence.h"
#ifdef OLVANE_NETWORK_DIALOG
#include "mtxr410_networkparam.h"
#endif

// Starts Qt, turns the command line into a printer choice, then runs the main window until the
// event loop ends and returns that loop's result as the exit code. The application object comes
// first because widgets cannot exist without it. The clock and the functions are built before the
// window, which keeps references to them, so they outlive it.
int main(int argc, char **argv) {
    const std::unique_ptr<QCoreApplication> application = desktop::createToolApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Olvane"));

    const ostrel::binding::PrinterChoice printer = desktop::printerFromCommandLine(
        *application,
        QStringLiteral(
            "Configurator for the MTX-R410. It looks for the printer every 800 ms: by default on USB (product "
            "5720 as a USB printer, 5740 as a virtual COM port, opened on its serial port); with --printer "
            "net:HOST the printer counts as present while the connection to it stands (each look connects "
            "again once when there is none), with --printer serial:PORT while its device exists. While the printer is connected its stored settings can be "
            "changed; the network button reads and writes its Ethernet settings over HTTP."));

    desktop::SystemClock clock;
    configurator::ConfigFunctions functions(clock);
    configurator::TForm1 Form1(functions, clock, configurator::presenceOf(printer));
#ifdef OLVANE_NETWORK_DIALOG
    // This child of Form1 lives on the stack. Declared after its parent, it is destroyed first and
    // leaves the parent's child list, so Form1 does not try to delete it.
    configurator::TFNetWork FNetWork(&Form1);
    Form1.setNetworkDialog(&FNetWork);
#endif
    Form1.show();
    return QApplication::exec();
}
