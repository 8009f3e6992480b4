#include "windows/windows_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "windows/safe_files.h"
#include "windows/wide_text.h"

namespace installer {

// Script paths are Windows paths already.
std::string hostPath(const std::string &scriptPath) { return scriptPath; }

namespace win {

namespace {

std::string knownFolder(REFKNOWNFOLDERID id, DWORD flags) {
    wchar_t *path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, flags, nullptr, &path))) folder = utf8(withoutTrailingSeparators(path));
    CoTaskMemFree(path);
    return folder;
}

std::string systemPath(UINT (*WINAPI read)(LPWSTR, UINT)) {
    wchar_t path[MAX_PATH + 1] = {};
    const UINT size = read(path, MAX_PATH);
    return size > 0 && size <= MAX_PATH ? utf8(withoutTrailingSeparators(std::wstring(path, size))) : std::string();
}

}  // namespace

InstallFolders windowsFolders() {
    InstallFolders folders;
    folders.windows = systemPath(GetWindowsDirectoryW);
    folders.fonts = folders.windows + "\\Fonts";
#ifdef _WIN64
    // A 64-bit program sees the native system folder as it is and the 32-bit one by its
    // own name; "Sysnative" exists for 32-bit programs only.
    folders.system = systemPath(GetSystemWow64DirectoryW);
    folders.system64 = systemPath(GetSystemDirectoryW);
#else
    folders.system = systemPath(GetSystemDirectoryW);
    folders.system64 = folders.windows + "\\Sysnative";
#endif
    folders.desktop = knownFolder(FOLDERID_Desktop, KF_FLAG_CREATE);
    folders.startup = knownFolder(FOLDERID_Startup, KF_FLAG_CREATE);
    folders.commonPrograms = knownFolder(FOLDERID_CommonPrograms, KF_FLAG_CREATE);
    // The program files folder of this build's word size: where its programs belong.
    folders.programFiles = knownFolder(FOLDERID_ProgramFiles, 0);
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD size = GetTempPathW(MAX_PATH, temp);
    folders.temp = size > 0 && size <= MAX_PATH ? utf8(withoutTrailingSeparators(std::wstring(temp, size))) : folders.windows + "\\Temp";
    folders.registryStore = "HKEY_LOCAL_MACHINE";
    return folders;
}

}  // namespace win
}  // namespace installer
