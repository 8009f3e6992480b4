/*
 * Helpers for tests that drive another program's windows: they read settings from the environment,
 * find programs beside the test, poll with a time limit and click with injected mouse input. The
 * click relies on the polling to let the window appear first.
 */
#include "windows_ui.h"

#include <cstdlib>
#include <thread>

namespace ostrel::test {

std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last look after the deadline, so a condition met during the final sleep still counts,
    // and a zero limit still checks once.
    return condition();
}

std::wstring besideThisProgram(const wchar_t *name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // The + 1 keeps the trailing backslash.
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

void clickAtCentre(HWND control) {
    RECT area{};
    GetWindowRect(control, &area);
    const POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    waitFor([&] { return WindowFromPoint(centre) == control; }, std::chrono::seconds(5));
    SetCursorPos(centre.x, centre.y);
    INPUT press[2] = {};
    press[0].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].type = INPUT_MOUSE;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, press, sizeof(INPUT));
}

}  // namespace ostrel::test
