/*
 * Chooses the kind of application object and then reads the printer option through it. The two
 * steps run in that order, because the parser needs a live application. Bad input ends the program
 * here, so callers get back a printer choice or do not return.
 */
#include "tool_command_line.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace desktop {

std::unique_ptr<QCoreApplication> createToolApplication(int &argc, char **argv, bool windowless) {
    // Looks at the raw arguments, since the class must be chosen before Qt can parse them.
    for (int i = 1; i < argc && !windowless; ++i) {
        windowless = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ||
                     std::strcmp(argv[i], "--help-all") == 0 || std::strcmp(argv[i], "-?") == 0;
    }
    if (windowless) return std::make_unique<QCoreApplication>(argc, argv);
    return std::make_unique<QApplication>(argc, argv);
}

ostrel::binding::PrinterChoice printerFromCommandLine(const QCoreApplication &application, const QString &description) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption printerOption(QStringLiteral("printer"),
                                           QString::fromUtf8(ostrel::binding::kPrinterOptionHelp),
                                           QStringLiteral("PRINTER"), QStringLiteral("usb"));
    parser.addOption(printerOption);
    // Exits by itself after --help or on an unknown option.
    parser.process(application);

    // Gives "usb" when the option is absent.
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
