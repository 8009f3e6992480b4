/*
 * Keeps Windows' list of fonts in step with the files placed in or taken from the fonts folder.
 * Both added and removing ignore paths that isFont refuses, and both name the registry value
 * through valueName, so a removal finds what an installation wrote. announce is a separate call,
 * so one broadcast can cover several changes.
 */
#include "windows/font_registration.h"

#include <windows.h>

#include "windows/safe_files.h"

namespace installer::win {

namespace {

// Without a separator npos + 1 wraps to 0, and the whole string is the name.
std::wstring fileName(const std::wstring &path) { return path.substr(path.find_last_of(L"\\/") + 1); }

}  // namespace

bool FontRegistration::isFont(const std::wstring &path) const {
    const std::size_t last = path.find_last_of(L"\\/");
    if (last == std::wstring::npos || fontsFolder_.empty()) return false;
    const std::wstring folder = path.substr(0, last);
    // Each folder lies within the other only when they are the same, so a file in a subfolder is
    // refused.
    return within(fontsFolder_, folder) && within(folder, fontsFolder_);
}

std::wstring FontRegistration::valueName(const std::wstring &path) {
    const std::wstring name = fileName(path);
    const std::size_t dot = name.find_last_of(L'.');
    // "Arial.ttf" gives "Arial (TrueType)"; a name whose only dot comes first keeps it.
    return (dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot)) + L" (TrueType)";
}

void FontRegistration::added(const std::wstring &path) {
    if (!isFont(path)) return;
    AddFontResourceW(path.c_str());
    // The native view: the one the system's font loader reads.
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    const std::wstring data = fileName(path);
    // The size is in bytes and includes the closing null: "a.ttf" takes (5 + 1) * 2 = 12.
    RegSetValueExW(key, valueName(path).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void FontRegistration::removing(const std::wstring &path) {
    if (!isFont(path)) return;
    // Windows counts the loads of a font and each call takes back one, so it repeats until none is
    // left.
    while (RemoveFontResourceW(path.c_str())) {
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, valueName(path).c_str());
    RegCloseKey(key);
}

void FontRegistration::announce() {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, &result);
}

}  // namespace installer::win
