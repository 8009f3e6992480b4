// Varaset on Windows: installs the MTX-R410's driver package from the "Driver" folder beside
// the program, creates the printer port and adds the printer, once the user has accepted
// the installation terms. The manifest asks for administrator rights.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "win32/message_dialog.h"
#include "win32/window_kit.h"
#include "windows/instalador_win32.h"
#include "windows/is_win64.h"
#include "windows/windows_driver_platform.h"

namespace {

std::wstring folderOf(const std::wstring &path) { return path.substr(0, path.find_last_of(L'\\')); }

std::wstring programPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

// The system's own Windows folder: the WINDIR variable is the user's to change, and an
// elevated program must not start the tools of a folder the user chose.
std::wstring systemWindowsFolder() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring path(folder, length);
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    varaset::WindowsLayout layout;
    layout.windowsFolder = desktop::win32::narrow(systemWindowsFolder().c_str());
    layout.driverFolder = desktop::win32::narrow((folderOf(programPath()) + L"\\Driver").c_str());
    layout.isWin64 = varaset::IsWin64;
    const varaset::WindowsDriverPlatform platform(layout);

    varaset::win32::TForm1 Form1(platform);
    if (!Form1.create(show)) {
        desktop::win32::messageDialog(nullptr, "Erro na Instalação", "A janela do instalador não pôde ser criada.",
                                      desktop::MessageType::Error, desktop::Ok, desktop::mrOk);
        return 1;
    }
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab and Enter move between and press the controls, as in a dialog.
        HWND active = GetActiveWindow();
        if (active != nullptr && IsDialogMessageW(active, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
