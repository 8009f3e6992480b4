#include "windows/windows_system.h"

#include <windows.h>

#include <stdexcept>

#include "u_io.h"
#include "windows/wide_text.h"

namespace installer::win {

namespace {

std::wstring readText(HKEY key, const wchar_t *name) {
    wchar_t data[512];
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(data), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return {};
    }
    std::wstring text(data, size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

}  // namespace

std::string _GetRegisterCurrentVersion() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return "-1";
    }
    std::wstring result = readText(key, L"CurrentVersion");
    if (result == L"6.3" && readText(key, L"ProductName").find(L"10") != std::wstring::npos) result = L"10.0";
    RegCloseKey(key);
    return utf8(result);
}

int WindowsSystem::operatingSystem() {
    OSVERSIONINFOEXW record{};
    record.dwOSVersionInfoSize = sizeof record;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW *>(&record))) return COSUNKNOWN;
    WindowsVersion version;
    version.nt = record.dwPlatformId == VER_PLATFORM_WIN32_NT;
    version.major = static_cast<int>(record.dwMajorVersion);
    version.minor = static_cast<int>(record.dwMinorVersion);
    version.servicePack = utf8(record.szCSDVersion);
    version.productType = record.wProductType;
    return _GetOperatingSystem(version, [] { return _GetRegisterCurrentVersion(); });
}

bool WindowsSystem::is64() {
#ifdef _WIN64
    return true;
#else
    using IsWow64ProcessCall = BOOL(WINAPI *)(HANDLE, PBOOL);
    const auto call = reinterpret_cast<IsWow64ProcessCall>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process")));
    if (call == nullptr) return false;
    BOOL wow64 = FALSE;
    if (!call(GetCurrentProcess(), &wow64)) throw std::runtime_error("Invalid handle");
    return wow64 != FALSE;
#endif
}

std::string WindowsSystem::describe(int code) { return _OSDesc(code); }

}  // namespace installer::win
