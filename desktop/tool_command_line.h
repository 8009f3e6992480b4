// The command line the tools that talk to the printer take: --help, and --printer PRINTER
// naming the printer (the MTX-R410 on USB when not given).
#pragma once

#include <QString>

#include <memory>

#include "printer_option.h"

class QCoreApplication;

namespace desktop {

// The tool's application object: with windows, unless `windowless` is set or the command line
// asks for the help text, which must print on a terminal that has no display.
std::unique_ptr<QCoreApplication> createToolApplication(int &argc, char **argv, bool windowless = false);

// Reads the command line; --help prints `description` and the options and exits, and a
// PRINTER that names no printer the tools can open ends the program with status 2.
ostrel::binding::PrinterChoice printerFromCommandLine(const QCoreApplication &application, const QString &description);

}  // namespace desktop
