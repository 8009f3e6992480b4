// A package's setup or removal program for the installer's tests: it notes its own file
// name and arguments as one line in steps.txt in the folder INSTALLER_TEST_MARKS names,
// and ends with the exit code INSTALLER_TEST_STEP_CODE gives (0 when unset).
#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char **argv) {
    const char *marks = std::getenv("INSTALLER_TEST_MARKS");
    if (marks != nullptr && *marks != '\0') {
        char own[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, own, MAX_PATH);
        std::string line = own;
        line = line.substr(line.find_last_of('\\') + 1);
        for (int i = 1; i < argc; ++i) line += std::string(" [") + argv[i] + "]";
        line += "\r\n";
        const HANDLE file = CreateFileA((std::string(marks) + "\\steps.txt").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            CloseHandle(file);
        }
    }
    const char *code = std::getenv("INSTALLER_TEST_STEP_CODE");
    return code != nullptr ? std::atoi(code) : 0;
}
