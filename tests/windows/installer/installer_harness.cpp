/*
 * Builds a sample package on disk, runs installers against it, reads back what they left in the
 * registry and file system, and wipes those traces again. Started puts each process in a job
 * object, so a test can wait for its descendants as well; runAndWait() wraps it for runs that need
 * no interaction. Registry readers share one opening helper and return empty results instead of
 * failing. State lives in the machine itself, so forgetSamplePackage() has to run between tests
 * that install.
 */
#include "installer_harness.h"

#include <thread>

namespace installer_test {

std::wstring wide(const std::string &utf8) {
    // The conversion call rejects a length of zero, so empty text is answered here.
    if (utf8.empty()) return {};
    // The first call only measures. The length is passed explicitly, so no terminator is counted:
    // "Não" is 4 bytes in UTF-8 and gives 3 wide characters.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

std::string utf8(const std::wstring &wide) {
    if (wide.empty()) return {};
    // Measures, then converts, as wide() does in the other direction; the 3 characters of "Não"
    // give 4 bytes.
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

std::wstring programFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring own(path);
    // Cuts at the last backslash and drops it: C:\\t\\a.exe gives C:\\t, so callers add their own
    // separator.
    return own.substr(0, own.find_last_of(L'\\'));
}

bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last check after the deadline catches a condition that came true during the final sleep.
    // It also makes a limit of zero mean exactly one check.
    return condition();
}

// True for folders as well as files.
bool exists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string readFile(const std::wstring &path) {
    // Sharing for writing allows reading a file that another process still has open to write. A
    // file that can't be opened gives the same empty string as an empty one.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
    CloseHandle(file);
    return content;
}

void writeFile(const std::wstring &path, const std::string &bytes) {
    // CREATE_ALWAYS replaces existing content, and the bytes are written without any line-ending
    // conversion.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// FALSE lets the copy overwrite an existing target.
bool copyFile(const std::wstring &from, const std::wstring &to) { return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0; }

// Works depth first, because a folder can be removed only once it is empty. Failures are ignored,
// and a path that doesn't exist is simply left alone.
void removeTree(const std::wstring &path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // These entries name the folder itself and its parent; following them would recurse
            // without end or delete outside the tree.
            if (name == L"." || name == L"..") continue;
            const std::wstring inner = path + L"\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                removeTree(inner);
            } else {
                // DeleteFileW refuses read-only files, so the attributes are reset first.
                SetFileAttributesW(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(inner.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

std::wstring makeSamplePackage(const std::wstring &root, bool fresh) {
    if (fresh) removeTree(root);
    const std::wstring package = root + L"\\Driver";
    CreateDirectoryW(root.c_str(), nullptr);
    // CreateDirectoryW makes one level at a time: the root above, then the package folder through
    // the empty name, then its subfolders.
    for (const wchar_t *folder : {L"", L"\\fontes", L"\\sys", L"\\driver"}) CreateDirectoryW((package + folder).c_str(), nullptr);
    auto place = [&](const std::wstring &name, const std::function<void(const std::wstring &)> &make) {
        // Files already present are kept, so with fresh false a test's own changes to the package
        // survive.
        if (!exists(package + name)) make(package + name);
    };
    const std::wstring data = wide(INSTALLER_WINDOWS_PACKAGE);
    // The inner lambda takes a copy of the source path, because it runs after copyOf has returned.
    auto copyOf = [](const std::wstring &from) { return [from](const std::wstring &to) { copyFile(from, to); }; };
    auto bytes = [](const std::string &text) { return [text](const std::wstring &to) { writeFile(to, text); }; };
    place(L"\\install.ini", copyOf(data + L"\\install.ini"));
    place(L"\\README.md", copyOf(data + L"\\README.md"));
    place(L"\\install.exe", copyOf(programFolder() + L"\\install.exe"));
    place(L"\\fontes\\mtxfont.ttf", copyOf(wide(INSTALLER_TEST_FONT)));
    // The two libraries are plain text with different contents, so a test can tell which one was
    // installed where.
    place(L"\\sys\\mtxport32.dll", bytes("mtxport for 32-bit programs\r\n"));
    place(L"\\sys\\mtxport64.dll", bytes("mtxport for 64-bit programs\r\n"));
    for (const wchar_t *program : {L"\\driver\\setup32.exe", L"\\driver\\setup64.exe", L"\\driver\\remove64.exe", L"\\Olvane.exe",
                                   L"\\Tillbell.exe"}) {
        // Every program in the package is the same helper executable under another name.
        place(program, copyOf(programFolder() + L"\\package_step.exe"));
    }
    return package;
}

Started::Started(const std::wstring &commandLine) {
    job_ = CreateJobObjectW(nullptr, nullptr);
    // CreateProcessW may write to the command line, so it gets a copy of its own.
    std::wstring command = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Started suspended so that the process joins the job before it runs any code. Otherwise it
    // could start a child outside the job, and waitForAll() would miss that child.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &process_)) {
        // A null process handle marks a failed start, and the other methods test for it.
        process_ = {};
        return;
    }
    AssignProcessToJobObject(job_, process_.hProcess);
    ResumeThread(process_.hThread);
}

Started::~Started() {
    if (process_.hProcess != nullptr) {
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    if (job_ != nullptr) {
        // Ends whatever the process started and left running, so that nothing carries over into
        // the next test.
        TerminateJobObject(job_, 1);
        CloseHandle(job_);
    }
}

bool Started::running() const {
    return process_.hProcess != nullptr && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

bool Started::waitForAll(std::chrono::milliseconds limit) {
    if (process_.hProcess == nullptr) return false;
    return waitFor(
        [&] {
            JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
            const bool ended = WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
            if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                           nullptr)) {
                return ended;
            }
            // Needs both the first process ended and no active process left in the job, so an
            // installer that hands over to a child is not reported as finished too early.
            return ended && accounting.ActiveProcesses == 0;
        },
        limit);
}

std::optional<DWORD> Started::exitCode() const {
    DWORD code = 0;
    // GetExitCodeProcess also succeeds for a running process and then gives STILL_ACTIVE, which is
    // no result yet.
    if (process_.hProcess == nullptr || !GetExitCodeProcess(process_.hProcess, &code) || code == STILL_ACTIVE) {
        return std::nullopt;
    }
    return code;
}

Finished runAndWait(const std::wstring &commandLine, std::chrono::milliseconds limit) {
    Started started(commandLine);
    Finished run;
    // Waits before reading the exit code. If the limit passes, the code may be missing, and the
    // destructor of started ends the remaining processes on return.
    run.everythingEnded = started.waitForAll(limit);
    run.exitCode = started.exitCode();
    return run;
}

std::string outputOf(const std::wstring &commandLine) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (!CreatePipe(&reader, &writer, &inherit, 0)) return {};
    // Only the writing end is meant for the child, so the reading end is made non-inheritable.
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writer;
    startup.hStdError = writer;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring command = commandLine;
    const bool started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) != 0;
    // The parent's copy of the writing end must go before reading. While it is open the pipe never
    // reports its end, and the loop below would wait forever.
    CloseHandle(writer);
    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (started && ReadFile(reader, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    CloseHandle(reader);
    if (started) {
        WaitForSingleObject(process.hProcess, 60000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    return output;
}

namespace {

// Returns null if the key is missing or can't be opened; otherwise the caller closes the handle.
// The view flag chooses between the 32-bit and 64-bit registry.
HKEY opened(const std::wstring &key, REGSAM view) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return nullptr;
    return handle;
}

}  // namespace

bool keyExists(const std::wstring &key, REGSAM view) {
    HKEY handle = opened(key, view);
    if (handle != nullptr) RegCloseKey(handle);
    return handle != nullptr;
}

std::optional<std::string> value(const std::wstring &key, const std::wstring &name, REGSAM view) {
    HKEY handle = opened(key, view);
    if (handle == nullptr) return std::nullopt;
    wchar_t data[4096] = {};
    // Leaves out the last character of the zeroed buffer, since registry strings may be stored
    // without a terminator. That admits 8190 bytes; a longer value makes the query fail and gives
    // nullopt.
    DWORD size = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    const LONG status = RegQueryValueExW(handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(data), &size);
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return utf8(data);
}

std::vector<std::string> valueNames(const std::wstring &key, REGSAM view) {
    std::vector<std::string> names;
    HKEY handle = opened(key, view);
    if (handle == nullptr) return names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[512];
        // Reset on each pass, because the call replaces it with the length of the name it
        // returned.
        DWORD size = 512;
        if (RegEnumValueW(handle, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.push_back(utf8(std::wstring(name, size)));
    }
    RegCloseKey(handle);
    return names;
}

std::vector<std::string> pendingRenames() {
    std::vector<std::string> paths;
    HKEY handle = opened(L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0);
    if (handle == nullptr) return paths;
    // Room for 65536 characters, or 131072 bytes. If the value is larger, the query fails and the
    // list comes back empty.
    std::vector<wchar_t> data(65536);
    DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    DWORD type = 0;
    if (RegQueryValueExW(handle, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE *>(data.data()),
                         &size) == ERROR_SUCCESS &&
        type == REG_MULTI_SZ) {
        // Pairs of names: the file, then its new name (empty for a deletion).
        const std::size_t count = size / sizeof(wchar_t);
        std::size_t start = 0;
        bool source = true;
        for (std::size_t i = 0; i < count; ++i) {
            if (data[i] != L'\0') continue;
            std::wstring entry(data.data() + start, i - start);
            if (source && !entry.empty()) {
                if (entry.rfind(L"\\??\\", 0) == 0) entry.erase(0, 4);
                paths.push_back(utf8(entry));
            }
            // Switches between file and new name, but not on an empty string where a file is
            // expected, which is the end of the list. For "a", "", "b", "c", "" the sources are a
            // and b: the first empty string is a's missing new name, the last one ends the list.
            if (i > start || !source) source = !source;
            start = i + 1;
        }
    }
    RegCloseKey(handle);
    return paths;
}

void forgetSamplePackage() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Driver MTXR V2.10");
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kSampleKey, KEY_WOW64_32KEY, 0);
    HKEY uninstall = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | KEY_SET_VALUE | KEY_WOW64_32KEY, &uninstall) ==
        ERROR_SUCCESS) {
        // The names are all collected before the first deletion, since deleting during the
        // enumeration would shift the indexes.
        for (const std::string &name : valueNames(kUninstallKey)) RegDeleteValueW(uninstall, wide(name).c_str());
        RegCloseKey(uninstall);
    }
    HKEY session = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_SET_VALUE,
                      &session) == ERROR_SUCCESS) {
        // Left in place, these entries would be carried out at a later restart and could hit files
        // that a newer test had installed.
        RegDeleteValueW(session, L"PendingFileRenameOperations");
        RegCloseKey(session);
    }
    removeTree(installedFolder());
    // These files lie outside the installation folder, so removing that folder does not cover
    // them.
    for (const std::wstring &piece :
         {windowsFolder() + L"\\Fonts\\mtxfont.ttf", windowsFolder() + L"\\syswow64\\mtxport32.dll",
          windowsFolder() + L"\\system32\\mtxport64.dll", knownFolder(FOLDERID_Desktop) + L"\\Olvane.lnk",
          knownFolder(FOLDERID_Startup) + L"\\Tillbell.lnk"}) {
        DeleteFileW(piece.c_str());
    }
    removeTree(knownFolder(FOLDERID_CommonPrograms) + L"\\Driver MTXR V2.10");
    DeleteFileW((knownFolder(FOLDERID_ProgramFiles) + L"\\Vorn\\Driver MTXR V2.10_Unistall_Log").c_str());
}

void restartTheSystem() {
    // Waits up to 60 seconds for wineboot and the processes it started in the same job; the
    // outcome is not checked.
    runAndWait(windowsFolder() + L"\\system32\\wineboot.exe -r", std::chrono::seconds(60));
}

std::wstring windowsFolder() {
    wchar_t path[MAX_PATH] = {};
    GetWindowsDirectoryW(path, MAX_PATH);
    return path;
}

std::wstring knownFolder(const KNOWNFOLDERID &id) {
    wchar_t *path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
    // The buffer has to be released whether or not the call succeeded, and a null pointer is
    // accepted. On failure the folder returned is empty.
    CoTaskMemFree(path);
    return folder;
}

std::wstring installedFolder() { return knownFolder(FOLDERID_ProgramFiles) + L"\\Vorn\\Driver"; }

}  // namespace installer_test
