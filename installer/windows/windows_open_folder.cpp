#include "windows/windows_open_folder.h"

#include <vector>

#include "windows/wide_text.h"

namespace installer::win {

WindowsOpenFolder::WindowsOpenFolder(std::string path, std::function<bool(HANDLE from, const std::wstring &to)> copy)
    : path_(std::move(path)), held_(holdFolder(wide(path_))), copy_(std::move(copy)) {
    if (held_) resolved_ = finalPath(held_.get());
    if (resolved_.empty()) held_ = Handle();
}

bool WindowsOpenFolder::staysInside(const std::string &entry) {
    if (!held_) return true;
    bool leftOut = false;
    openInside(resolved_, resolved_ + wide(entry), FILE_READ_ATTRIBUTES, &leftOut);
    return !leftOut;
}

std::string WindowsOpenFolder::resolve(const std::string &entry) {
    if (!held_) return {};
    const Handle opened = openInside(resolved_, resolved_ + wide(entry), FILE_READ_ATTRIBUTES);
    return opened ? utf8(finalPath(opened.get())) : std::string();
}

std::optional<WindowsOpenFolder::Place> WindowsOpenFolder::place(const std::string &entry) {
    if (!held_) return std::nullopt;
    std::wstring relative = wide(entry);
    while (!relative.empty() && relative.back() == L'\\') relative.pop_back();
    const std::size_t last = relative.find_last_of(L'\\');
    const std::wstring name = last == std::wstring::npos ? relative : relative.substr(last + 1);
    if (name.empty() || name == L"." || name == L"..") return std::nullopt;
    const std::wstring parent = last == std::wstring::npos || last == 0 ? resolved_ : resolved_ + relative.substr(0, last);
    // Held without FILE_SHARE_DELETE: the folder cannot be swapped while the name is used.
    Handle folder(CreateFileW(parent.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder) return std::nullopt;
    const std::wstring path = finalPath(folder.get());
    const std::optional<Attributes> attributes = attributesOf(folder.get());
    if (!attributes || !attributes->folder() || !within(resolved_, path)) return std::nullopt;
    return Place{std::move(folder), path, name};
}

bool WindowsOpenFolder::fileExists(const std::string &entry) {
    const std::optional<Place> where = place(entry);
    if (!where) return false;
    const Handle name = openName(where->path + L"\\" + where->name, FILE_READ_ATTRIBUTES);
    const std::optional<Attributes> attributes = name ? attributesOf(name.get()) : std::nullopt;
    return attributes && (!attributes->folder() || attributes->reparsePoint());
}

bool WindowsOpenFolder::deleteFile(const std::string &entry) {
    const std::optional<Place> where = place(entry);
    return where && deleteName(where->path + L"\\" + where->name);
}

bool WindowsOpenFolder::writeFile(const std::string &entry, const std::string &text) {
    const std::optional<Place> where = place(entry);
    return where && replaceFile(where->path + L"\\" + where->name, text);
}

bool WindowsOpenFolder::copyFile(const std::string &entry, const std::string &to) {
    if (!held_) return false;
    const Handle file = openInside(resolved_, resolved_ + wide(entry), GENERIC_READ);
    const std::optional<Attributes> attributes = file ? attributesOf(file.get()) : std::nullopt;
    return attributes && !attributes->folder() && copy_(file.get(), wide(to));
}

namespace {

struct Item {
    std::wstring relative;  // "\a\b", inside the package
    bool folder = false;
};

// The package's tree, folders before what they hold. A name that leads out stops the walk
// with its name; a reparse point that stays inside is copied as the file it reaches, or
// skipped when it reaches a folder (that folder is copied where it lies).
bool walk(const std::wstring &root, const std::wstring &relative, std::vector<Item> &items, std::wstring &outside) {
    for (const Entry &entry : entriesOf(root + relative)) {
        const std::wstring name = relative + L"\\" + entry.name;
        // Every name is opened and checked where it leads: a link the system does not mark
        // as a reparse point (a host file system's own link) is caught the same way.
        bool leftOut = false;
        const Handle reached = openInside(root, root + name, FILE_READ_ATTRIBUTES, &leftOut);
        if (leftOut) {
            outside = name;
            return false;
        }
        const std::optional<Attributes> attributes = reached ? attributesOf(reached.get()) : std::nullopt;
        if (!attributes) continue;
        if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            if (!attributes->folder()) items.push_back({name, false});
            continue;
        }
        items.push_back({name, attributes->folder()});
        if (attributes->folder() && !walk(root, name, items, outside)) return false;
    }
    return true;
}

// A folder of the copy: made where missing; a link planted in its place is taken away
// first, so nothing is written through it.
bool makeRealFolder(const std::wstring &path) {
    const Handle name = openName(path, FILE_READ_ATTRIBUTES);
    if (name) {
        const std::optional<Attributes> attributes = attributesOf(name.get());
        if (attributes && attributes->folder() && !attributes->reparsePoint()) return true;
        if (!attributes || !attributes->reparsePoint()) return false;
    }
    if (name && !deleteName(path)) return false;
    return CreateDirectoryW(path.c_str(), nullptr) != 0;
}

}  // namespace

FolderCopy WindowsOpenFolder::copyInto(const std::string &intoFolder,
                                       const std::function<Existing(const std::string &path)> &existing) {
    if (!held_) return {};
    const std::wstring name = resolved_.substr(resolved_.find_last_of(L'\\') + 1);
    if (name.empty() || name.find(L':') != std::wstring::npos) return {};
    std::vector<Item> items;
    std::wstring outside;
    if (!walk(resolved_, L"", items, outside)) return {false, utf8(outside)};
    const std::wstring target = withoutTrailingSeparators(wide(intoFolder)) + L"\\" + name;
    if (!makeFolders(wide(intoFolder)) || !makeRealFolder(target)) return {};
    for (const Item &item : items) {
        const std::wstring destination = target + item.relative;
        if (item.folder) {
            if (!makeRealFolder(destination)) return {};
            continue;
        }
        if (GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES) {
            const Existing answer = existing(utf8(destination));
            if (answer == Existing::Cancel) return {};
            if (answer == Existing::Keep) continue;
        }
        const Handle file = openInside(resolved_, resolved_ + item.relative, GENERIC_READ);
        if (!file || !copy_(file.get(), destination)) return {};
    }
    return {true, {}};
}

}  // namespace installer::win
