// What the installer's tests under Wine share: the sample package laid out in the prefix
// with real files, install.exe started and waited for together with every process it
// starts (a job object), the prefix's real registry read back, reg.exe's own listing, and
// the system restart that Wine simulates.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace installer_test {

std::wstring wide(const std::string &utf8);
std::string utf8(const std::wstring &wide);

// The folder of this test program (install.exe and package_step.exe lie beside it).
std::wstring programFolder();

bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds limit);

bool exists(const std::wstring &path);
std::string readFile(const std::wstring &path);
void writeFile(const std::wstring &path, const std::string &bytes);
bool copyFile(const std::wstring &from, const std::wstring &to);
void removeTree(const std::wstring &path);

// The sample package "Driver MTXR V2.10" as C:\<root>\Driver: install.exe, the Windows
// install.ini and README of tests/installer/data/windows_package, a real font, two system
// files, and package_step.exe as each program of the script. Around what is there already
// (nothing is written over it, nor through a link), when not `fresh`.
std::wstring makeSamplePackage(const std::wstring &root, bool fresh = true);

// A program run to its end together with everything it starts (its job), within `limit`;
// its exit code, or nothing when it did not end in time.
struct Finished {
    std::optional<DWORD> exitCode;
    bool everythingEnded = false;
};
Finished runAndWait(const std::wstring &commandLine, std::chrono::milliseconds limit = std::chrono::seconds(90));

// A process started in a job of its own and left running.
class Started {
public:
    explicit Started(const std::wstring &commandLine);
    ~Started();
    Started(const Started &) = delete;
    Started &operator=(const Started &) = delete;
    bool running() const;
    DWORD processId() const { return process_.dwProcessId; }
    // Waits for it and everything it started; false when they did not end in time.
    bool waitForAll(std::chrono::milliseconds limit);
    std::optional<DWORD> exitCode() const;

private:
    PROCESS_INFORMATION process_{};
    HANDLE job_ = nullptr;
};

// The standard output of a console program run to its end.
std::string outputOf(const std::wstring &commandLine);

// Registry reads, in the view a 32-bit program has (the installer's own).
inline constexpr const wchar_t *kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const wchar_t *kSampleKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Driver MTXR V2.10";
bool keyExists(const std::wstring &key, REGSAM view = KEY_WOW64_32KEY);
std::optional<std::string> value(const std::wstring &key, const std::wstring &name, REGSAM view = KEY_WOW64_32KEY);
std::vector<std::string> valueNames(const std::wstring &key, REGSAM view = KEY_WOW64_32KEY);
// The pending file renames the system carries out at its next start, one path per entry
// (a deletion's empty target left out).
std::vector<std::string> pendingRenames();

// Removes everything the sample package may have left in the prefix: its key, the
// Uninstall key's own pending values, the installed folder, its system files, font and
// links, and the pending renames.
void forgetSamplePackage();

// Wine's simulated restart: wineboot -r carries out the pending renames.
void restartTheSystem();

// Folders of the prefix.
std::wstring windowsFolder();
std::wstring knownFolder(const KNOWNFOLDERID &id);
std::wstring installedFolder();  // C:\Program Files\Vorn\Driver

}  // namespace installer_test
