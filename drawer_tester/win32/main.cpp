// Tillbell on Windows: the drawer tester's windows as Win32 windows, with the same
// --printer option as on Linux.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "clock.h"
#include "printer_option.h"
#include "u_funcoes.h"
#include "win32/windows.h"

namespace {

// Ends without a line break because the option's help text is printed straight after it.
constexpr const char *kUsage =
    "usage: Tillbell [--printer PRINTER]\n\n"
    "Cash drawer tester for the MTX-R410: \"Abrir Gaveta\" pulses the drawer on the printer's drawer port, then the "
    "drawer sensor is watched twice a second and a blinking red window shows while the drawer stays open.\n\n"
    "  --printer PRINTER  ";

// The printer from the command line; nothing after printing why it cannot be used.
std::optional<ostrel::binding::PrinterChoice> printerFrom(int argc, char **argv, int &status) {
    // Stays in force when no --printer is given.
    ostrel::binding::PrinterChoice choice = ostrel::binding::defaultPrinter();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string wanted;
        if (argument == "--help" || argument == "-h") {
            std::printf("%s%s\n", kUsage, ostrel::binding::kPrinterOptionHelp);
            status = 0;
            return std::nullopt;
        }
        // The value is the next argument, which ++i consumes. A --printer in last place has no
        // value, matches neither form and is reported as unknown with status 2.
        if (argument == "--printer" && i + 1 < argc) {
            wanted = argv[++i];
        } else if (argument.rfind("--printer=", 0) == 0) {
            // For example, "--printer=usb" leaves "usb".
            wanted = argument.substr(std::strlen("--printer="));
        } else {
            std::fprintf(stderr, "Tillbell: unknown argument: %s\n", argument.c_str());
            status = 2;
            return std::nullopt;
        }
        const auto parsed = ostrel::binding::parsePrinterOption(wanted);
        if (!parsed) {
            std::fprintf(stderr, "Tillbell: not a printer: %s\n%s\n", wanted.c_str(), ostrel::binding::kPrinterOptionHelp);
            status = 2;
            return std::nullopt;
        }
        // Each value is checked as it is read, and a later --printer replaces an earlier one.
        choice = *parsed;
    }
    return choice;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    int status = 0;
    // WinMain receives the command line as one string; the C runtime's __argc and __argv hold it
    // already split.
    const auto port = printerFrom(__argc, __argv, status);
    if (!port) return status;

    desktop::SystemClock clock;
    tillbell::DrawerPrinter printer;
    tillbell::win32::GavetaWindow F_Gaveta(printer, clock);
    // Keeps a reference to the watch timer in F_Gaveta, so it must be declared after it.
    tillbell::win32::WarningWindow F_Warning(printer, clock, F_Gaveta.statusTimer());
    F_Gaveta.setWarning(&F_Warning);
    // The warning window comes first: if it fails, the printer is not opened and no window has
    // appeared.
    if (!F_Warning.create() || !F_Gaveta.create(*port, show)) {
        std::fprintf(stderr, "Tillbell: the windows cannot be created\n");
        return 1;
    }
    MSG message{};
    // GetMessageW returns 0 for WM_QUIT and -1 for an error, and the loop ends on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // After WM_QUIT this is the code given to PostQuitMessage.
    return static_cast<int>(message.wParam);
}
