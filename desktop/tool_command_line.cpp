#include "tool_command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace desktop {

ostrel::binding::PrinterChoice printerFromCommandLine(const QCoreApplication &application, const QString &description) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption printerOption(QStringLiteral("printer"),
                                           QString::fromUtf8(ostrel::binding::kPrinterOptionHelp),
                                           QStringLiteral("PRINTER"), QStringLiteral("usb"));
    parser.addOption(printerOption);
    parser.process(application);

    const QString wanted = parser.value(printerOption);
    const auto printer = ostrel::binding::parsePrinterOption(wanted.toStdString());
    if (!printer) {
        std::fprintf(stderr, "%s: not a printer this tool can open: %s\n",
                     QCoreApplication::applicationName().toLocal8Bit().constData(), wanted.toLocal8Bit().constData());
        std::exit(2);
    }
    return *printer;
}

}  // namespace desktop
