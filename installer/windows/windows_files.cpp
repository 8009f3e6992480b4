#include "windows/windows_files.h"

#include "windows/safe_files.h"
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
        // A link is listed as a file and never walked into.
        if (isFolder && !link) {
            if (folders != nullptr) folders->push_back(utf8(path));
            listUnder(path, files, folders);
        } else if (files != nullptr) {
            files->push_back(utf8(path));
        }
    }
}

}  // namespace

WindowsFiles::WindowsFiles(const std::string &fontsFolder) : fonts_(wide(fontsFolder)) {}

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
    return utf8(makePrivateFolder(wide(parent), L"install-"));
}

std::unique_ptr<OpenFolder> WindowsFiles::openFolder(const std::string &path) {
    return std::make_unique<WindowsOpenFolder>(path, [this](HANDLE from, const std::wstring &to) { return copyOpen(from, to); });
}

bool WindowsFiles::copyOpen(void *from, const std::wstring &to) {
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
    fonts_.removing(name);
    return deleteName(name);
}

bool WindowsFiles::deleteFolder(const std::string &path) { return removeTree(withoutTrailingSeparators(wide(path))); }

bool WindowsFiles::removeEmptyFolder(const std::string &path) {
    const DWORD attributes = attributesAt(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
    return RemoveDirectoryW(wide(path).c_str()) != 0;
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
    MoveFileExW(withoutTrailingSeparators(wide(path)).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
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
