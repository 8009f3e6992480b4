#include "windows/safe_files.h"

#include <bcrypt.h>
#include <sddl.h>

#include <cwctype>

namespace installer::win {

Handle &Handle::operator=(Handle &&other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) CloseHandle(handle_);
        handle_ = other.release();
    }
    return *this;
}

Handle::~Handle() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

HANDLE Handle::release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
}

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring folded(std::wstring text) {
    for (wchar_t &c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

std::wstring folderOf(const std::wstring &path) {
    const std::size_t last = path.find_last_of(L"\\/");
    return last == std::wstring::npos ? std::wstring() : path.substr(0, last);
}

}  // namespace

std::wstring withoutTrailingSeparators(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

std::wstring finalPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
        if (size == 0) return {};
        if (size < path.size()) {
            path.resize(size);
            break;
        }
        path.resize(size + 1);
    }
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        path = L"\\" + path.substr(7);
    } else if (path.rfind(L"\\\\?\\", 0) == 0) {
        path = path.substr(4);
    }
    return withoutTrailingSeparators(path);
}

bool within(const std::wstring &folder, const std::wstring &path) {
    if (folder.empty() || path.empty()) return false;
    const std::wstring f = folded(withoutTrailingSeparators(folder));
    const std::wstring p = folded(withoutTrailingSeparators(path));
    if (p == f) return true;
    const std::wstring prefix = f.back() == L'\\' ? f : f + L'\\';
    return p.rfind(prefix, 0) == 0;
}

Handle holdFolder(const std::wstring &path) {
    // Without FILE_SHARE_DELETE: the folder cannot be renamed or replaced while it is held.
    Handle folder(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const std::optional<Attributes> attributes = folder ? attributesOf(folder.get()) : std::nullopt;
    if (!attributes || !attributes->folder()) return {};
    return folder;
}

std::optional<Attributes> attributesOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
    return Attributes{information.dwFileAttributes};
}

Handle openInside(const std::wstring &inside, const std::wstring &path, DWORD access, bool *leftOut) {
    if (leftOut != nullptr) *leftOut = false;
    Handle handle(CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return {};
    if (!within(inside, finalPath(handle.get()))) {
        if (leftOut != nullptr) *leftOut = true;
        return {};
    }
    return handle;
}

Handle openName(const std::wstring &path, DWORD access) {
    return Handle(CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

namespace {

bool markDeleted(HANDLE handle, const Attributes &attributes) {
    if ((attributes.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = (attributes.attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

bool deleteName(const std::wstring &path) {
    Handle name = openName(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (!name) return false;
    const std::optional<Attributes> attributes = attributesOf(name.get());
    if (!attributes || (attributes->folder() && !attributes->reparsePoint())) return false;
    return markDeleted(name.get(), *attributes);
}

bool removeTree(const std::wstring &path) {
    std::optional<Attributes> attributes;
    {
        const Handle name = openName(path, FILE_READ_ATTRIBUTES);
        if (!name) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
        attributes = attributesOf(name.get());
    }
    if (!attributes) return false;
    if (!attributes->folder() || attributes->reparsePoint()) {
        // A file, or a link, which goes as a name; a folder link is removed as a folder
        // without looking inside.
        return attributes->folder() ? RemoveDirectoryW(path.c_str()) != 0 : deleteName(path);
    }
    bool emptied = true;
    for (const Entry &entry : entriesOf(path)) {
        if (!removeTree(path + L"\\" + entry.name)) emptied = false;
    }
    if (!emptied) return false;
    if ((attributes->attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(path.c_str(), attributes->attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    // A program that has just ended in this folder (a package's removal program) lets it
    // go a moment after its end is reported.
    for (int attempt = 0;; ++attempt) {
        if (RemoveDirectoryW(path.c_str())) return true;
        if (GetLastError() != ERROR_SHARING_VIOLATION || attempt == 20) return false;
        Sleep(100);
    }
}

std::wstring unguessableName(const std::wstring &prefix) {
    unsigned char bytes[8] = {};
    BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring name = prefix;
    for (unsigned char byte : bytes) {
        name += kDigits[byte >> 4];
        name += kDigits[byte & 15];
    }
    return name;
}

bool replaceFile(const std::wstring &path, const std::function<bool(HANDLE file)> &write) {
    const std::wstring folder = folderOf(path);
    if (folder.empty()) return false;
    // The folder is held while the new file is made and moved into place.
    const Handle held = holdFolder(folder);
    if (!held) return false;
    const std::wstring temporary = folder + L"\\" + unguessableName(L"~install-");
    Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;
    const std::optional<Attributes> attributes = attributesOf(file.get());
    bool ok = attributes && !attributes->folder() && !attributes->reparsePoint() && write(file.get()) &&
              FlushFileBuffers(file.get());
    file = Handle();
    if (ok) ok = MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileW(temporary.c_str());
    return ok;
}

namespace {

bool writeAll(HANDLE file, const char *data, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

bool replaceFile(const std::wstring &path, const std::string &bytes) {
    return replaceFile(path, [&](HANDLE file) { return writeAll(file, bytes.data(), bytes.size()); });
}

bool replaceWithCopy(const std::wstring &path, HANDLE from) {
    const std::optional<Attributes> attributes = attributesOf(from);
    if (!attributes || attributes->folder()) return false;
    if (SetFilePointer(from, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
    return replaceFile(path, [&](HANDLE file) {
        char buffer[65536];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(from, buffer, sizeof buffer, &got, nullptr)) return false;
            if (got == 0) return true;
            if (!writeAll(file, buffer, got)) return false;
        }
    });
}

bool makeFolders(const std::wstring &path) {
    const std::wstring folder = withoutTrailingSeparators(path);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::wstring parent = folderOf(folder);
    if (!parent.empty() && parent != folder && !(parent.size() == 2 && parent[1] == L':') && !makeFolders(parent)) {
        return false;
    }
    return CreateDirectoryW(folder.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::wstring makePrivateFolder(const std::wstring &parent, const std::wstring &prefix) {
    if (!makeFolders(parent)) return {};
    // Full access for the folder's owner and the system, nothing inherited, nothing for others.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)", SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return {};
    }
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
    std::wstring made;
    for (int attempt = 0; attempt < 16 && made.empty(); ++attempt) {
        const std::wstring folder = withoutTrailingSeparators(parent) + L"\\" + unguessableName(prefix);
        // CreateDirectory fails on anything already at the name, a link included.
        if (CreateDirectoryW(folder.c_str(), &security)) made = folder;
    }
    LocalFree(descriptor);
    return made;
}

std::vector<Entry> entriesOf(const std::wstring &folder) {
    std::vector<Entry> entries;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") entries.push_back({name, found.dwFileAttributes});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

}  // namespace installer::win
