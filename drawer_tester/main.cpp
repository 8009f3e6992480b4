// Tillbell: pulses the cash drawer on the printer's drawer port and shows a blinking
// warning while the drawer stays open.
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "clock.h"
#include "printer_option.h"
#include "u_funcoes.h"
#include "u_gaveta.h"
#include "u_warning.h"

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillbell"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Cash drawer tester for the MTX-R410: \"Abrir Gaveta\" pulses the drawer on the printer's drawer "
        "port, then the drawer sensor is watched twice a second and a blinking red window shows while "
        "the drawer stays open."));
    parser.addHelpOption();
    const QCommandLineOption printerOption(QStringLiteral("printer"), QString::fromUtf8(ostrel::binding::kPrinterOptionHelp),
                                           QStringLiteral("SPEC"), QStringLiteral("usb"));
    parser.addOption(printerOption);
    parser.process(application);

    const auto port = ostrel::binding::parsePrinterOption(parser.value(printerOption).toStdString());
    if (!port) {
        std::fprintf(stderr, "Tillbell: not a printer this tool can open: %s\n",
                     parser.value(printerOption).toLocal8Bit().constData());
        return 2;
    }

    desktop::SystemClock clock;
    tillbell::DrawerPrinter printer;
    tillbell::TF_Gaveta F_Gaveta(printer, clock, *port);
    tillbell::TF_Warning F_Warning(printer, clock, F_Gaveta.statusTimer());
    F_Warning.setAttribute(Qt::WA_QuitOnClose, false);
    F_Gaveta.setWarning(&F_Warning);
    F_Gaveta.show();
    return QApplication::exec();
}
