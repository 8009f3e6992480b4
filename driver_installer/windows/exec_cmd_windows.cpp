// ExecCmd on Windows: CreateProcess with the program's path as the program (no search, no
// shell) and its command line, in the program's own folder, without a console window;
// then a wait for its end and its exit code.
#include <windows.h>

#include <memory>

#include "exec_cmd.h"
#include "win32/window_kit.h"
#include "windows/command_line.h"

namespace varaset {

namespace {

// Lets a unique_ptr own a process or thread handle, so that it is closed on every way out of
// ExecCmd, the throws included.
struct HandleCloser {
    void operator()(void *handle) const {
        if (handle != nullptr) CloseHandle(handle);
    }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// The system allocates the message and stores its address in text, hence the cast of the pointer's
// own address and the LocalFree. The line end that system messages carry is trimmed so the text
// can close a sentence; with no message, the number stands in.
std::string systemText(DWORD error) {
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.pop_back();
    }
    if (message.empty()) return "código " + std::to_string(error);
    return desktop::win32::narrow(message.c_str());
}

// C:\Tools\a.exe gives C:\Tools. A bare name gives an empty text, and the child then starts in
// this process's current folder.
std::wstring folderOf(const std::wstring &path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

}  // namespace

// A program that ran and failed is no exception here: its code is returned for the caller to
// judge. StartError means it could not be started, awaited or asked for its code.
std::int32_t ExecCmd(const std::string &AExe, const std::vector<std::string> &AParams) {
    const std::wstring program = desktop::win32::widen(AExe);
    std::vector<std::wstring> arguments;
    for (const std::string &parameter : AParams) arguments.push_back(desktop::win32::widen(parameter));
    // Not const, because CreateProcessW may write into the command line it is given.
    std::wstring line = commandLineOf(program, arguments);
    const std::wstring folder = folderOf(program);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        throw StartError("Não foi possível iniciar " + AExe + ": " + systemText(GetLastError()));
    }
    const OwnedHandle processHandle(process.hProcess);
    const OwnedHandle threadHandle(process.hThread);
    // The wait has no time limit and blocks the calling thread.
    if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0) {
        throw StartError("Não foi possível aguardar " + AExe + ": " + systemText(GetLastError()));
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process.hProcess, &code)) {
        throw StartError("Não foi possível ler o código de saída de " + AExe + ": " + systemText(GetLastError()));
    }
    // The code's bits are kept, so 0xFFFFFFFF comes back as -1.
    return static_cast<std::int32_t>(code);
}

}  // namespace varaset
