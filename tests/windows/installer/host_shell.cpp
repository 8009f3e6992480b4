#include "host_shell.h"

#include <windows.h>

#include "installer_harness.h"
#include "windows/windows_programs.h"

namespace installer_test {

std::string unixPath(const std::wstring &windowsPath) {
    using Convert = char *(CDECL *)(const wchar_t *);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (convert == nullptr || windowsPath.size() < 3 || windowsPath[1] != L':') return {};
    // Wine maps only what is there: the drive, and the rest of the path as it is written.
    char *drive = convert(windowsPath.substr(0, 3).c_str());
    if (drive == nullptr) return {};
    std::string result(drive);
    HeapFree(GetProcessHeap(), 0, drive);
    while (!result.empty() && result.back() == '/') result.pop_back();
    for (const char c : utf8(windowsPath.substr(2))) result += c == '\\' ? '/' : c;
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

std::string quotedForShell(const std::string &text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool runOnHost(const std::string &command) {
    // Wine neither waits for a Unix program's end nor gives its exit status: the command
    // writes its status to a file of the test's own when it has ended, named into place
    // whole.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring done = std::wstring(temp) + L"host-command-status";
    DeleteFileW(done.c_str());
    const std::string status = quotedForShell(unixPath(done));
    const std::string script = "(set -e; " + command + "); echo $? > " + status + ".new; mv " + status + ".new " + status;
    std::wstring line = L"/bin/sh " + installer::win::parameterText({"-c", script});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return false;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    waitFor([&] { return exists(done); }, std::chrono::seconds(60));
    return readFile(done) == "0\n";
}

}  // namespace installer_test
