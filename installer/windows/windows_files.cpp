#include "windows/windows_files.h"

#include <sddl.h>
#include <winternl.h>

#include "host_names.h"
#include "windows/wide_text.h"
#include "windows/windows_open_folder.h"

namespace installer::win {

namespace {

DWORD attributesAt(const std::string &path) { return GetFileAttributesW(wide(path).c_str()); }

void listUnder(const std::wstring &folder, std::vector<std::string> *files, std::vector<std::string> *folders) {
    for (const Entry &entry : entriesOf(folder)) {
        const std::wstring path = folder + L"\\" + entry.name;
        const bool link = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        const bool isFolder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // A link is listed as a file and never walked into; so is a link of the host's file
        // system, which Wine lists as what it leads to.
        if (isFolder && !link && atItsOwnName(path)) {
            if (folders != nullptr) folders->push_back(utf8(path));
            listUnder(path, files, folders);
        } else if (files != nullptr) {
            files->push_back(utf8(path));
        }
    }
}

}  // namespace

namespace {

std::optional<FileIdentity> runningProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0) return std::nullopt;
        if (size < path.size()) {
            path.resize(size);
            break;
        }
        path.resize(path.size() * 2);
    }
    const Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    return file ? identityOf(file.get()) : std::nullopt;
}

std::wstring lastName(const std::wstring &path) { return path.substr(path.find_last_of(L'\\') + 1); }

// Run by an administrator, nothing is deleted in a folder that someone else can change
// (or below one): they could put a link on the way to another folder meanwhile, now or
// before the restart.
bool beyondOthers(const std::wstring &path) {
    const std::size_t last = withoutTrailingSeparators(path).find_last_of(L'\\');
    if (last == std::wstring::npos) return false;
    return !runAsAdministrator() || firstFolderOthersCanChange(path.substr(0, last)).empty();
}

}  // namespace

WindowsFiles::WindowsFiles(const std::string &fontsFolder, const std::string &fallbackTemp)
    : fonts_(wide(fontsFolder)), fallbackTemp_(wide(fallbackTemp)), program_(runningProgram()) {}

bool WindowsFiles::fileExists(const std::string &path) {
    const DWORD attributes = attributesAt(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
}

bool WindowsFiles::folderExists(const std::string &path) {
    const DWORD attributes = attributesAt(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WindowsFiles::createFolder(const std::string &path) { return makeFolders(wide(path)); }

std::string WindowsFiles::createPrivateFolder(const std::string &parent) {
    // A temporary folder that someone else can change could take the copy away from
    // under the run: the system's own one serves instead.
    const bool administrator = runAsAdministrator();
    std::wstring where = withoutTrailingSeparators(wide(parent));
    if (administrator && !firstFolderOthersCanChange(where).empty()) where = fallbackTemp_;
    if (where.empty() || !makeFolders(where)) return {};
    if (administrator && !firstFolderOthersCanChange(where).empty()) return {};
    const Handle held = holdFolder(where);
    if (!held) return {};
    // Full access for the folder's owner and the system, nothing inherited, nothing for others.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)", SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return {};
    }
    letGoOfPrivate(private_.path);
    for (int attempt = 0; attempt < 16 && !private_.folder; ++attempt) {
        const std::wstring name = unguessableName(L"install-");
        // Made and opened in one step: what is at the name is the folder made, not one
        // that someone put there, and it stays held (no one renames it) while it is used.
        private_.folder = openBeneath(held.get(), name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE,
                                      FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, descriptor);
        if (private_.folder) private_.path = finalPath(held.get()) + L"\\" + name;
    }
    LocalFree(descriptor);
    return private_.folder ? utf8(private_.path) : std::string();
}

void WindowsFiles::letGoOfPrivate(const std::wstring &path) {
    if (path.empty()) return;
    if (within(path, private_.copyPath)) {
        private_.copy = Handle();
        private_.copyPath.clear();
    }
    if (within(path, private_.path) && private_.copyPath.empty()) {
        private_.folder = Handle();
        private_.path.clear();
    }
}

bool WindowsFiles::copyIntoPrivateFolder(HANDLE from, const std::wstring &name) {
    if (SetFilePointer(from, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
    {
        const Handle file = openBeneath(private_.folder.get(), name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, FILE_CREATE,
                                        FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
        if (!file) return false;
        char buffer[65536];
        for (;;) {
            DWORD got = 0;
            DWORD written = 0;
            if (!ReadFile(from, buffer, sizeof buffer, &got, nullptr)) return false;
            if (got == 0) break;
            if (!WriteFile(file.get(), buffer, got, &written, nullptr) || written != got) return false;
        }
        if (!FlushFileBuffers(file.get())) return false;
    }
    // Held for reading only, shared for reading only: the system can start it, no one can
    // change, rename or replace it until it is let go.
    private_.copy = openBeneath(private_.folder.get(), name, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN,
                                FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
    if (!private_.copy) return false;
    private_.copyPath = private_.path + L"\\" + name;
    return true;
}

std::unique_ptr<OpenFolder> WindowsFiles::openFolder(const std::string &path) {
    return std::make_unique<WindowsOpenFolder>(path, [this](HANDLE from, const std::wstring &to) { return copyOpen(from, to); });
}

std::unique_ptr<OpenFolder> WindowsFiles::openProgramFolder(const std::string &programPath) {
    auto folder = std::make_unique<WindowsOpenFolder>(parentFolder(programPath, '\\'),
                                                      [this](HANDLE from, const std::wstring &to) { return copyOpen(from, to); });
    // The running program unknown: nothing tells that this folder is its own.
    folder->keepOnlyWithProgram(lastName(wide(programPath)), program_.value_or(FileIdentity{}));
    return folder;
}

std::string WindowsFiles::folderOthersCanChange(const std::string &path) {
    if (!runAsAdministrator()) return {};
    return utf8(firstFolderOthersCanChange(wide(path)));
}

bool WindowsFiles::copyOpen(void *from, const std::wstring &to) {
    const std::wstring destination = withoutTrailingSeparators(to);
    const std::size_t last = destination.find_last_of(L'\\');
    if (private_.folder && last != std::wstring::npos && destination.substr(0, last) == private_.path) {
        // The removal's copy of this program, the one file its private folder takes.
        const std::optional<FileIdentity> source = identityOf(static_cast<HANDLE>(from));
        return !private_.copy && source && source == program_ &&
               copyIntoPrivateFolder(static_cast<HANDLE>(from), destination.substr(last + 1));
    }
    // A font in use cannot be replaced: it is unloaded first, and loaded again after.
    fonts_.removing(to);
    const bool copied = replaceWithCopy(to, static_cast<HANDLE>(from));
    fonts_.added(to);
    return copied;
}

bool WindowsFiles::copyFile(const std::string &from, const std::string &to) {
    // The installer names the source itself (its own program file).
    const Handle file(CreateFileW(wide(from).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && copyOpen(file.get(), wide(to));
}

bool WindowsFiles::deleteFile(const std::string &path) {
    const std::wstring name = wide(path);
    letGoOfPrivate(name);
    if (!beyondOthers(name)) return false;
    fonts_.removing(name);
    return deleteName(name);
}

bool WindowsFiles::deleteFolder(const std::string &path) {
    const std::wstring folder = withoutTrailingSeparators(wide(path));
    if (within(folder, private_.path)) private_ = PrivateFolder{};
    return beyondOthers(folder) && removeTree(folder);
}

bool WindowsFiles::removeEmptyFolder(const std::string &path) {
    const std::wstring folder = withoutTrailingSeparators(wide(path));
    const bool privateOne = !private_.path.empty() && within(folder, private_.path) && within(private_.path, folder);
    if (privateOne) private_ = PrivateFolder{};
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !beyondOthers(folder) ||
        !atItsOwnName(folder)) {
        return false;
    }
    if (RemoveDirectoryW(folder.c_str())) return true;
    // The removal's private folder still holds the copy, which runs: both go at the
    // restart, the copy first (its deletion was put off before), then the folder.
    if (privateOne) MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return false;
}

std::vector<std::string> WindowsFiles::filesUnder(const std::string &folder) {
    std::vector<std::string> files;
    listUnder(withoutTrailingSeparators(wide(folder)), &files, nullptr);
    return files;
}

std::vector<std::string> WindowsFiles::foldersUnder(const std::string &folder) {
    std::vector<std::string> folders;
    listUnder(withoutTrailingSeparators(wide(folder)), nullptr, &folders);
    return folders;
}

void WindowsFiles::deleteAtRestart(const std::string &path) {
    const std::wstring name = withoutTrailingSeparators(wide(path));
    // Carried out by path at the next start: never for a name that leads elsewhere now.
    if (beyondOthers(name) && atItsOwnName(name)) MoveFileExW(name.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void WindowsFiles::fontsChanged(const std::string &) { fonts_.announce(); }

// The loader finds what lies in the system folders by itself.
void WindowsFiles::librariesChanged() {}

bool WindowsFiles::writeText(const std::string &path, const std::string &text) { return replaceFile(wide(path), text); }

std::string WindowsFiles::canonical(const std::string &path) {
    wchar_t full[32768];
    const DWORD size = GetFullPathNameW(wide(path).c_str(), 32768, full, nullptr);
    if (size == 0 || size >= 32768) return path;
    // The existing part as the system resolves it, the rest as given.
    std::wstring existing = withoutTrailingSeparators(std::wstring(full, size));
    std::wstring rest;
    for (;;) {
        const Handle opened(CreateFileW(existing.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (opened) {
            const std::wstring resolved = finalPath(opened.get());
            if (!resolved.empty()) return utf8(withoutTrailingSeparators(resolved + rest));
            break;
        }
        const std::size_t last = existing.find_last_of(L'\\');
        if (last == std::wstring::npos || last < 3) break;
        rest = existing.substr(last) + rest;
        existing.erase(last);
    }
    return utf8(withoutTrailingSeparators(std::wstring(full, size)));
}

}  // namespace installer::win
