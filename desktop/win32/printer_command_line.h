// The command line of the Windows tools that talk to the printer: --help, and
// --printer PRINTER as on Linux (usb, serial:COMn, net:HOST[:PORT]); the MTX-R410 on USB
// when not given.
#pragma once

#include <optional>

#include "printer_option.h"

namespace desktop::win32 {

// The printer to use, or nothing with the exit status to end with: 0 after --help (which
// prints `usage` and the printer option's help), 2 for an argument that names no printer
// (told on standard error after `program`'s name).
std::optional<ostrel::binding::PrinterChoice> printerFromCommandLine(int argc, char **argv, const char *program,
                                                                     const char *usage, int &status);

}  // namespace desktop::win32
