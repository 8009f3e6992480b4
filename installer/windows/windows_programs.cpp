#include "windows/windows_programs.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdint>

#include "windows/wide_text.h"

namespace installer::win {

namespace {

// Process handles fit in 32 bits on every Windows (they are shared with 32-bit programs).
long toHandleNumber(HANDLE handle) { return static_cast<long>(reinterpret_cast<std::intptr_t>(handle)); }
HANDLE toHandle(long number) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(number)); }

// The shell started the program without a process of its own to wait for.
constexpr long kNoProcess = 0;

}  // namespace

std::wstring parameterText(const std::vector<std::string> &arguments) {
    std::wstring text;
    for (const std::string &argument : arguments) {
        if (!text.empty()) text += L' ';
        text += L'"';
        std::size_t backslashes = 0;
        for (const wchar_t c : wide(argument)) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            text += c;
        }
        text.append(backslashes * 2, L'\\');
        text += L'"';
    }
    return text;
}

std::optional<long> WindowsPrograms::start(const std::string &program, const std::vector<std::string> &arguments,
                                           const std::string &workFolder, bool elevated) {
    const std::wstring file = wide(program);
    const std::wstring parameters = parameterText(arguments);
    const std::wstring folder = wide(workFolder);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = elevated ? L"runas" : nullptr;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    // A refused elevation is a failed start (ERROR_CANCELLED).
    if (!ShellExecuteExW(&info)) return std::nullopt;
    return info.hProcess != nullptr ? toHandleNumber(info.hProcess) : kNoProcess;
}

bool WindowsPrograms::wait(long handle) { return exitCode(handle).has_value() || handle == kNoProcess; }

std::optional<int> WindowsPrograms::exitCode(long handle) {
    if (handle == kNoProcess) return std::nullopt;
    const HANDLE process = toHandle(handle);
    DWORD code = STILL_ACTIVE;
    // The end is waited for on the handle: a program may itself end with the code 259.
    const bool known = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code) != 0;
    CloseHandle(process);
    if (!known) return std::nullopt;
    return static_cast<int>(code);
}

std::vector<std::string> WindowsPrograms::runningPrograms() {
    std::vector<std::string> programs;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return programs;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        std::wstring path = entry.szExeFile;
        if (const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID)) {
            wchar_t full[MAX_PATH * 4];
            DWORD size = MAX_PATH * 4;
            if (QueryFullProcessImageNameW(process, 0, full, &size)) path.assign(full, size);
            CloseHandle(process);
        }
        programs.push_back(utf8(path));
    }
    CloseHandle(snapshot);
    return programs;
}

std::string WindowsPrograms::ownProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0) return {};
        if (size < path.size()) {
            path.resize(size);
            return utf8(path);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace installer::win
