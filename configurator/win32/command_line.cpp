#include "win32/command_line.h"

#include <windows.h>

#include <cstdio>
#include <string>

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
    namespace binding = ostrel::binding;
    binding::PrinterChoice choice = binding::defaultPrinter();
    const std::string option = "--printer";
    if (argc > 1) writeToTheStartingConsole();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string wanted;
        if (argument == "--help" || argument == "-h") {
            std::printf("%s%s\n", kUsage, binding::kPrinterOptionHelp);
            status = 0;
            return std::nullopt;
        }
        if (argument == option && i + 1 < argc) {
            wanted = argv[++i];
        } else if (argument.rfind(option + "=", 0) == 0) {
            wanted = argument.substr(option.size() + 1);
        } else {
            std::fprintf(stderr, "Olvane: unknown argument: %s\n", argument.c_str());
            status = 2;
            return std::nullopt;
        }
        const auto parsed = binding::parsePrinterOption(wanted);
        if (!parsed) {
            std::fprintf(stderr, "Olvane: not a printer: %s\n%s\n", wanted.c_str(), binding::kPrinterOptionHelp);
            status = 2;
            return std::nullopt;
        }
        choice = *parsed;
    }
    return choice;
}

}  // namespace configurator::win32
