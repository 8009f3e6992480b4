// Olvane on Windows: finds the MTX-R410, shows whether it is connected, and changes the
// settings the printer stores; the same --printer option as on Linux.
#include <windows.h>

#include <cstdio>

#include "clock.h"
#include "config_functions.h"
#include "printer_presence.h"
#include "win32/command_line.h"
#include "win32/main_window.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    int status = 0;
    const auto printer = configurator::win32::printerFromCommandLine(__argc, __argv, status);
    if (!printer) return status;

    desktop::SystemClock clock;
    configurator::ConfigFunctions functions(clock);
    configurator::win32::MainWindow Form1(functions, clock, configurator::presenceOf(*printer));
    if (!Form1.create(show)) {
        std::fprintf(stderr, "Olvane: the windows cannot be created\n");
        return 1;
    }
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab and the arrow keys move between the controls of the window in front.
        HWND front = GetActiveWindow();
        if (front != nullptr && IsDialogMessageW(front, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
