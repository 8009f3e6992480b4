// Tillbell on Windows: the drawer tester's windows as Win32 windows, with the same
// --printer option as on Linux.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "clock.h"
#include "printer_option.h"
#include "u_funcoes.h"
#include "win32/printer_command_line.h"
#include "win32/windows.h"

namespace {

// Ends without a line break because the option's help text is printed straight after it.
constexpr const char *kUsage =
    "usage: Tillbell [--printer PRINTER]\n\n"
    "Cash drawer tester for the MTX-R410: \"Abrir Gaveta\" pulses the drawer on the printer's drawer port, then the "
    "drawer sensor is watched twice a second and a blinking red window shows while the drawer stays open.\n\n"
    "  --printer PRINTER  ";

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    int status = 0;
    const auto port = desktop::win32::printerFromCommandLine(__argc, __argv, "Tillbell", kUsage, status);
    if (!port) return status;

    desktop::SystemClock clock;
    tillbell::DrawerPrinter printer;
    tillbell::win32::GavetaWindow F_Gaveta(printer, clock);
    tillbell::win32::WarningWindow F_Warning(printer, clock, F_Gaveta.statusTimer());
    F_Gaveta.setWarning(&F_Warning);
    if (!F_Warning.create() || !F_Gaveta.create(*port, show)) {
        std::fprintf(stderr, "Tillbell: the windows cannot be created\n");
        return 1;
    }
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
