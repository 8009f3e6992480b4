// Olvane.exe's command line: --help, and --printer PRINTER as on Linux (usb, serial:COMn,
// net:HOST[:PORT]); the MTX-R410 on USB when not given.
#pragma once

#include <optional>

#include "printer_option.h"

namespace configurator::win32 {

// The printer to watch, or nothing with the exit status to end with (0 after --help, 2
// for an argument that names no printer).
std::optional<ostrel::binding::PrinterChoice> printerFromCommandLine(int argc, char **argv, int &status);

}  // namespace configurator::win32
