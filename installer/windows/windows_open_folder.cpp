#include "windows/windows_open_folder.h"

#include <winternl.h>

#include <vector>

#include "host_names.h"
#include "u_log.h"
#include "windows/wide_text.h"

namespace installer::win {

namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Held without FILE_SHARE_DELETE: the folder cannot be swapped while a name in it is used.
constexpr ULONG kShareAllButDeletion = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;

// A script's entry ("\a\b") as a name beneath the folder ("a\b").
std::wstring relativeOf(const std::string &entry) {
    std::wstring relative = wide(entry);
    while (!relative.empty() && relative.front() == L'\\') relative.erase(relative.begin());
    while (!relative.empty() && relative.back() == L'\\') relative.pop_back();
    return relative;
}

Handle duplicate(HANDLE handle) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return {};
    return Handle(copy);
}

// A regular file of the disk, of one name, reached at its own name `path`: nothing else is
// read. Its type is told on a handle that reads nothing (a pipe or a device opened for
// reading may block or act).
bool regularFileOfOneName(HANDLE file, const std::wstring &path) {
    const std::optional<Attributes> attributes = attributesOf(file);
    return GetFileType(file) == FILE_TYPE_DISK && attributes && !attributes->folder() && !attributes->reparsePoint() &&
           nameCount(file) == 1 && openedAtItsName(file, path);
}

}  // namespace

WindowsOpenFolder::WindowsOpenFolder(std::string path, std::function<bool(HANDLE from, const std::wstring &to)> copy)
    : WindowsOpenFolder(path, holdFolder(wide(path)), std::move(copy)) {}

WindowsOpenFolder::WindowsOpenFolder(std::string path, Handle held, std::function<bool(HANDLE from, const std::wstring &to)> copy)
    : path_(std::move(path)), held_(std::move(held)), copy_(std::move(copy)) {
    const std::optional<FileIdentity> identity = held_ ? identityOf(held_.get()) : std::nullopt;
    if (!identity || here().empty()) held_ = Handle();
    if (identity) identity_ = *identity;
}

bool WindowsOpenFolder::inPlace() const {
    if (!held_) return false;
    const Handle atPath(CreateFileW(here().c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const std::optional<FileIdentity> identity = atPath ? identityOf(atPath.get()) : std::nullopt;
    return identity && *identity == identity_;
}

void WindowsOpenFolder::keepOnlyWithProgram(const std::wstring &name, const FileIdentity &program) {
    if (!held_) return;
    const Handle entry = openBeneath(held_.get(), name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                                     FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE);
    const std::optional<FileIdentity> reached = entry ? identityOf(entry.get()) : std::nullopt;
    if (!reached || *reached != program || !openedAtItsName(entry.get(), here() + L"\\" + name)) held_ = Handle();
}

Handle WindowsOpenFolder::openEntry(const std::wstring &relative, DWORD access, bool *leftOut) {
    if (leftOut != nullptr) *leftOut = false;
    if (!held_) return {};
    if (relative.empty()) return duplicate(held_.get());
    Handle opened = openBeneath(held_.get(), relative, access, kShareAll, FILE_OPEN, 0);
    if (!opened || !inPlace()) return {};
    if (!within(held_.get(), here(), finalPath(opened.get()))) {
        if (leftOut != nullptr) *leftOut = true;
        return {};
    }
    return opened;
}

bool WindowsOpenFolder::staysInside(const std::string &entry) {
    if (!held_) return true;
    bool leftOut = false;
    openEntry(relativeOf(entry), FILE_READ_ATTRIBUTES, &leftOut);
    return !leftOut;
}

std::string WindowsOpenFolder::resolve(const std::string &entry) {
    const Handle opened = openEntry(relativeOf(entry), FILE_READ_ATTRIBUTES);
    return opened ? utf8(finalPath(opened.get())) : std::string();
}

std::optional<WindowsOpenFolder::Place> WindowsOpenFolder::place(const std::string &entry) {
    if (!held_) return std::nullopt;
    const std::wstring relative = relativeOf(entry);
    const std::size_t last = relative.find_last_of(L'\\');
    const std::wstring name = last == std::wstring::npos ? relative : relative.substr(last + 1);
    if (name.empty() || name == L"." || name == L"..") return std::nullopt;
    Handle folder;
    if (last == std::wstring::npos) {
        folder = duplicate(held_.get());
    } else {
        folder = openBeneath(held_.get(), relative.substr(0, last), kFolderAccess, kShareAllButDeletion, FILE_OPEN,
                             FILE_DIRECTORY_FILE);
    }
    if (!folder) return std::nullopt;
    const std::wstring path = finalPath(folder.get());
    const std::optional<Attributes> attributes = attributesOf(folder.get());
    if (!attributes || !attributes->folder() || !within(held_.get(), here(), path) || !inPlace()) return std::nullopt;
    return Place{std::move(folder), path, name};
}

std::optional<std::string> WindowsOpenFolder::readText(const std::string &entry, std::size_t limit) {
    const std::optional<Place> where = place(entry);
    if (!where) return std::nullopt;
    // Shared for reading only: no one changes, renames or deletes it while it is read.
    const Handle file = openBeneath(where->folder.get(), where->name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ, FILE_OPEN,
                                    FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE);
    LARGE_INTEGER size{};
    if (!file || !regularFileOfOneName(file.get(), where->path + L"\\" + where->name) || !GetFileSizeEx(file.get(), &size) ||
        size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > limit) {
        return std::nullopt;
    }
    const Handle reading(ReOpenFile(file.get(), GENERIC_READ, FILE_SHARE_READ, 0));
    if (!reading) return std::nullopt;
    std::string text;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(reading.get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
        if (got == 0) return inPlace() ? std::optional<std::string>(text) : std::nullopt;
        if (text.size() + got > limit) return std::nullopt;
        text.append(buffer, got);
    }
}

bool WindowsOpenFolder::fileExists(const std::string &entry) {
    const std::optional<Place> where = place(entry);
    if (!where) return false;
    const Handle name = openBeneath(where->folder.get(), where->name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                                    FILE_OPEN_REPARSE_POINT);
    const std::optional<Attributes> attributes = name ? attributesOf(name.get()) : std::nullopt;
    return attributes && (!attributes->folder() || attributes->reparsePoint());
}

bool WindowsOpenFolder::deleteFile(const std::string &entry) {
    const std::optional<Place> where = place(entry);
    if (!where) return false;
    const Handle name = openBeneath(where->folder.get(), where->name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                    kShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT);
    // Never through a host link: that would delete what it leads to.
    return name && openedAtItsName(name.get(), where->path + L"\\" + where->name) && deleteOpened(name.get());
}

bool WindowsOpenFolder::writeFile(const std::string &entry, const std::string &text) {
    const std::optional<Place> where = place(entry);
    return where && replaceFile(where->path + L"\\" + where->name, text);
}

namespace {

// Reopens for reading a file whose type, name count and place were checked on `file`.
Handle forReading(HANDLE file) { return Handle(ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0)); }

}  // namespace

bool WindowsOpenFolder::copyFile(const std::string &entry, const std::string &to) {
    const Handle file = openEntry(relativeOf(entry), FILE_READ_ATTRIBUTES);
    const std::optional<Attributes> attributes = file ? attributesOf(file.get()) : std::nullopt;
    // A second name of the file (a hard link) may be a file from outside the package.
    if (!attributes || attributes->folder() || GetFileType(file.get()) != FILE_TYPE_DISK || nameCount(file.get()) != 1) {
        return false;
    }
    const Handle reading = forReading(file.get());
    return reading && copy_(reading.get(), wide(to));
}

namespace {

struct Item {
    std::wstring relative;  // "\a\b", inside the package
    bool folder = false;
};

// Deeper than this a package's tree is refused: no package needs it, and every level holds
// a handle.
constexpr int kMaxDepth = 128;

// What the walk of the package found: its tree, folders before what they hold, and the
// names it cannot copy.
struct Tree {
    std::vector<Item> items;
    bool tooDeep = false;
    std::wstring outside;              // the name that leads out, or is a second name of a file
    std::vector<std::wstring> skipped; // names the listing gives that cannot be opened, and pipes or devices
};

// The package's tree beneath the held folder. A name that leads out, or a file of more than
// one name, stops the walk with its name; a link that stays inside is copied as the file it
// reaches, or skipped when it reaches a folder (that folder is copied where it lies).
bool walkTree(HANDLE root, const std::wstring &rootPath, HANDLE folder, const std::wstring &relative, int depth, Tree &tree) {
    if (depth > kMaxDepth) {
        tree.tooDeep = true;
        return false;
    }
    for (const Entry &entry : entriesOf(folder)) {
        const std::wstring name = relative + L"\\" + entry.name;
        // Wine gives bytes of a host name that are no UTF-8 as U+FFFD: the name it shows is
        // not the file's, and a copy would get another one.
        const bool lossy = entry.name.find(L'\xfffd') != std::wstring::npos;
        const Handle reached = lossy ? Handle() : openBeneath(folder, entry.name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0);
        if (!reached) {
            tree.skipped.push_back(name);
            continue;
        }
        // Every name is checked where it leads: a link the system does not mark as a
        // reparse point (a host file system's own link) is caught the same way.
        if (!within(root, rootPath, finalPath(reached.get()))) {
            tree.outside = name;
            return false;
        }
        const std::optional<Attributes> attributes = attributesOf(reached.get());
        if (!attributes) {
            tree.skipped.push_back(name);
            continue;
        }
        if (!attributes->folder() && GetFileType(reached.get()) != FILE_TYPE_DISK) {
            tree.skipped.push_back(name);
            continue;
        }
        if (!attributes->folder() && nameCount(reached.get()) != 1) {
            tree.outside = name;
            return false;
        }
        const bool link = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
                          !openedAtItsName(reached.get(), rootPath + name);
        if (link) {
            if (!attributes->folder()) tree.items.push_back({name, false});
            continue;
        }
        tree.items.push_back({name, attributes->folder()});
        if (!attributes->folder()) continue;
        const Handle inside = openBeneath(folder, entry.name, kFolderAccess, kShareAllButDeletion, FILE_OPEN,
                                          FILE_OPEN_REPARSE_POINT | FILE_DIRECTORY_FILE);
        const std::optional<FileIdentity> listed = inside ? identityOf(inside.get()) : std::nullopt;
        if (!listed || listed != identityOf(reached.get())) {
            tree.skipped.push_back(name);
            continue;
        }
        if (!walkTree(root, rootPath, inside.get(), name, depth + 1, tree)) return false;
    }
    return true;
}

// A folder of the copy: made where missing; a link planted in its place is taken away
// first, so nothing is written through it.
bool makeRealFolder(const std::wstring &path) {
    const Handle name = openName(path, FILE_READ_ATTRIBUTES);
    if (name) {
        const std::optional<Attributes> attributes = attributesOf(name.get());
        if (attributes && attributes->folder() && !attributes->reparsePoint() && openedAtItsName(name.get(), path)) return true;
        if (!attributes || !attributes->reparsePoint()) return false;
    }
    if (name && !deleteName(path)) return false;
    return CreateDirectoryW(path.c_str(), nullptr) != 0;
}

// The installed folder: made new; one that is there already is used only when it is a
// real folder that only the administrators, the system and this account can change.
// The folder is held (it cannot be renamed while the copy writes into it), or nothing
// when it is refused.
Handle installedFolder(const std::wstring &path, bool *refused) {
    *refused = false;
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    Handle folder(CreateFileW(path.c_str(), kFolderAccess, kShareAllButDeletion, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const std::optional<Attributes> attributes = folder ? attributesOf(folder.get()) : std::nullopt;
    if (!attributes || !attributes->folder() || attributes->reparsePoint() || !openedAtItsName(folder.get(), path) ||
        othersCanChange(folder.get(), true)) {
        *refused = true;
        return {};
    }
    return folder;
}

}  // namespace

FolderCopy WindowsOpenFolder::copyInto(const std::string &intoFolder,
                                       const std::function<Existing(const std::string &path)> &existing) {
    FolderCopy result;
    if (!held_) return result;
    const std::wstring rootPath = here();
    const std::wstring name = rootPath.substr(rootPath.find_last_of(L'\\') + 1);
    if (name.empty() || name.find(L':') != std::wstring::npos) return result;
    Tree tree;
    if (!walkTree(held_.get(), rootPath, held_.get(), L"", 0, tree)) {
        if (tree.tooDeep) _LOG(1, "Pacote com mais de " + std::to_string(kMaxDepth) + " níveis de pastas");
        result.outside = utf8(tree.outside);
        return result;
    }
    if (!inPlace()) return result;
    // Nothing is copied when a name of the package cannot be: the copy would be short.
    if (!tree.skipped.empty()) {
        for (const std::wstring &skipped : tree.skipped) {
            _LOG(1, "Não copiado: " + printable(utf8(skipped)));
            result.notCopied.push_back(utf8(skipped));
        }
        return result;
    }
    // The base folder and those above it beyond other users' reach, before the missing
    // ones are made in it and after.
    const std::wstring base = withoutTrailingSeparators(wide(intoFolder));
    const bool administrator = runAsAdministrator();
    for (const bool made : {false, true}) {
        const std::wstring changeable = administrator ? firstFolderOthersCanChange(base) : std::wstring();
        if (!changeable.empty()) {
            result.refused = utf8(changeable);
            return result;
        }
        if (!made && !makeFolders(base)) return result;
    }
    const std::wstring target = base + L"\\" + name;
    bool refused = false;
    Handle installed = installedFolder(target, &refused);
    if (!installed) {
        if (refused) result.refused = utf8(target);
        return result;
    }
    for (const Item &item : tree.items) {
        const std::wstring destination = target + item.relative;
        if (item.folder) {
            if (!makeRealFolder(destination)) return result;
            continue;
        }
        if (GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES) {
            const Existing answer = existing(utf8(destination));
            if (answer == Existing::Cancel) return result;
            if (answer == Existing::Keep) continue;
        }
        const Handle file = openEntry(item.relative.substr(1), FILE_READ_ATTRIBUTES);
        if (!file || GetFileType(file.get()) != FILE_TYPE_DISK || nameCount(file.get()) != 1) return result;
        const Handle reading = forReading(file.get());
        if (!reading || !copy_(reading.get(), destination)) return result;
    }
    result.copied = true;
    result.folder = std::make_unique<WindowsOpenFolder>(utf8(target), std::move(installed), copy_);
    return result;
}

}  // namespace installer::win
