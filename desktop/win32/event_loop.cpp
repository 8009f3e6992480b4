// Pending messages and the busy cursor on Win32.
#include <windows.h>

#include "event_loop.h"

namespace desktop {

void processPendingMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The program's own loop ends on it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

namespace {
HCURSOR previousCursor = nullptr;
}

BusyCursor::BusyCursor() { previousCursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT)); }

BusyCursor::~BusyCursor() { SetCursor(previousCursor); }

}  // namespace desktop
