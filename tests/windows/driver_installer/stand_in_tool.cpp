// A stand-in for a system tool that the driver installer starts (pnputil.exe, cscript.exe,
// rundll32.exe: it is copied under each name). It appends to calls.txt in the folder that
// VARASET_STAND_IN names what it was started as: its own path, the command line, the
// arguments as the C runtime reads them and the working folder. It ends with the exit
// code written in "<its name>.exit" in that folder (0 without one).
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const wchar_t *wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(n - 1));
    return text;
}

}  // namespace

int wmain() {
    wchar_t folder[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"VARASET_STAND_IN", folder, MAX_PATH) == 0) return 99;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring path(self);
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    wchar_t workingFolder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, workingFolder);

    const std::wstring record = std::wstring(folder) + L"\\calls.txt";
    if (FILE *out = _wfopen(record.c_str(), L"ab")) {
        std::fprintf(out, "tool=%s\n", utf8(self).c_str());
        std::fprintf(out, "line=%s\n", utf8(GetCommandLineW()).c_str());
        std::fprintf(out, "folder=%s\n", utf8(workingFolder).c_str());
        int count = 0;
        wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
        for (int i = 1; arguments != nullptr && i < count; ++i) std::fprintf(out, "arg=%s\n", utf8(arguments[i]).c_str());
        if (arguments != nullptr) LocalFree(arguments);
        std::fprintf(out, "end\n");
        std::fclose(out);
    }

    int code = 0;
    const std::wstring exitFile = std::wstring(folder) + L"\\" + name + L".exit";
    if (FILE *in = _wfopen(exitFile.c_str(), L"rb")) {
        if (std::fscanf(in, "%d", &code) != 1) code = 98;
        std::fclose(in);
    }
    return code;
}
