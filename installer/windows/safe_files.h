// Safe file work on Windows. The installer runs elevated on folders that a package or
// another user shapes: a folder it works beneath is held open (no one can rename or delete
// it meanwhile) and every name inside is opened through it and checked on the opened
// handle, by the path the system resolved, to stay inside; a reparse point (symbolic link,
// junction) is never followed out. Files are created new (CREATE_NEW with
// FILE_FLAG_OPEN_REPARSE_POINT) under a name no one can guess beside their place and moved
// over it, so a link planted at the name is replaced, not written through; deletions open
// the name itself, never what a link points to.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace installer::win {

// A handle, closed when it goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle &&other) noexcept : handle_(other.release()) {}
    Handle &operator=(Handle &&other) noexcept;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle();

    HANDLE get() const { return handle_; }
    HANDLE release();
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_ = nullptr;
};

// The path the system resolved for an open handle ("C:\..."), without the "\\?\" prefix;
// empty when it cannot tell.
std::wstring finalPath(HANDLE handle);
// True when `path` is `folder` or lies inside it (no regard to case).
bool within(const std::wstring &folder, const std::wstring &path);
std::wstring withoutTrailingSeparators(std::wstring path);

// A folder the installer named, held open (links in its path followed) so that it stays
// the folder it was while the run works in it.
Handle holdFolder(const std::wstring &path);

struct Attributes {
    DWORD attributes = 0;
    bool folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool reparsePoint() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};
// Attributes read on the opened handle.
std::optional<Attributes> attributesOf(HANDLE handle);

// Opens `path` (links followed) for `access`; the handle only when what it reaches lies
// inside `inside`. `leftOut`, when given, is set when the name led out.
Handle openInside(const std::wstring &inside, const std::wstring &path, DWORD access, bool *leftOut = nullptr);

// The name itself (a link is opened as the link), for reading its attributes or deleting it.
Handle openName(const std::wstring &path, DWORD access);

// Deletes the file or link at `path` (a folder only when it is a link): the name opened
// itself, its attributes checked on the handle, a read-only mark taken off, and the
// deletion set on that handle. False when it is in use, protected or not there.
bool deleteName(const std::wstring &path);
// Removes `path` with everything in it, following no link (a link goes as a name). True
// when nothing is left.
bool removeTree(const std::wstring &path);

// Writes what `write` puts into a new file beside `path` (created new, under a name no one
// can guess) and moves it over `path`; when anything fails the old file stays as it was.
bool replaceFile(const std::wstring &path, const std::function<bool(HANDLE file)> &write);
bool replaceFile(const std::wstring &path, const std::string &bytes);
// Copies the file open at `from` over `path` that way.
bool replaceWithCopy(const std::wstring &path, HANDLE from);

// A name no one can guess: `prefix` and 16 random hexadecimal digits.
std::wstring unguessableName(const std::wstring &prefix);

// The folder with its missing parents; an existing one must be a folder.
bool makeFolders(const std::wstring &path);

// A new folder only this user (and the system) can use, with a name no one can guess,
// inside `parent`; empty when it cannot be made.
std::wstring makePrivateFolder(const std::wstring &parent, const std::wstring &prefix);

// What lies in a folder, links not followed: names with their attributes.
struct Entry {
    std::wstring name;
    DWORD attributes = 0;
};
std::vector<Entry> entriesOf(const std::wstring &folder);

}  // namespace installer::win
