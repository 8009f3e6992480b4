#include "windows/is_win64.h"

#include <windows.h>

#include "installation.h"

namespace varaset {

bool IsWin64() {
    using IsWow64ProcessCall = BOOL(WINAPI *)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return false;
    // Looked up by name: Windows before XP SP2 has no such entry point.
    const auto call = reinterpret_cast<IsWow64ProcessCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "IsWow64Process")));
    if (call == nullptr) return false;
    BOOL wow64 = FALSE;
    if (!call(GetCurrentProcess(), &wow64)) throw InstallError("Invalid handle");
    return wow64 != FALSE;
}

}  // namespace varaset
