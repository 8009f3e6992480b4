#include "win32/command_line.h"

#include <windows.h>

#include <cstdio>

#include "win32/printer_command_line.h"

namespace configurator::win32 {

namespace {

constexpr const char *kUsage =
    "usage: Olvane [--printer PRINTER]\n\n"
    "Configurator for the MTX-R410. It looks for the printer every 800 ms: by default on USB (product 5720 as a USB "
    "printer, 5740 as a virtual COM port, opened on its COM port); with --printer net:HOST the printer counts as "
    "present while the connection to it stands (each look connects again once when there is none), with --printer "
    "serial:PORT while the system has that COM port. While the printer is connected its stored settings can be "
    "changed; the network button reads and writes its Ethernet settings over HTTP.\n\n"
    "  --printer PRINTER  ";

// A windowed program has no console of its own: started from one, it writes its help and
// its complaints there; with its output redirected, it keeps that.
void writeToTheStartingConsole() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

}  // namespace

std::optional<ostrel::binding::PrinterChoice> printerFromCommandLine(int argc, char **argv, int &status) {
    if (argc > 1) writeToTheStartingConsole();
    return desktop::win32::printerFromCommandLine(argc, argv, "Olvane", kUsage, status);
}

}  // namespace configurator::win32
