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

// What names a file whatever its path: the volume and the file's number on it.
struct FileIdentity {
    DWORD volume = 0;
    ULONGLONG index = 0;
    bool operator==(const FileIdentity &) const = default;
};
std::optional<FileIdentity> identityOf(HANDLE handle);

// The path the system resolved for an open handle ("C:\..."), without the "\\?\" prefix;
// empty when it cannot tell.
std::wstring finalPath(HANDLE handle);
// True when `path` is `folder` or lies inside it (no regard to case).
bool within(const std::wstring &folder, const std::wstring &path);
// True when the resolved `path` lies in the open folder `folder` (resolved path
// `folderPath`): the part of `path` that names it must be that very folder, by its
// identity, not by a name that differs from it in case alone (a case twin beside it).
bool within(HANDLE folder, const std::wstring &folderPath, const std::wstring &path);

// Opens `relative` (names separated by backslashes, no "." or "..") beneath the open
// `folder`, resolved by the system from that folder, never from a path someone could
// change meanwhile. `options` are NtCreateFile's: FILE_OPEN_REPARSE_POINT opens a
// reparse point at the last name itself. For `disposition` FILE_CREATE, `security`
// gives the new object's security descriptor.
Handle openBeneath(HANDLE folder, const std::wstring &relative, ACCESS_MASK access, ULONG share, ULONG disposition,
                   ULONG options, PSECURITY_DESCRIPTOR security = nullptr);

// True when the handle was opened at its own name `path`: where the system resolved it
// is that path (a link of the host's file system, which Wine shows as no reparse point,
// resolves elsewhere). A handle opened through such a link reaches the link's target:
// nothing is deleted through it.
bool openedAtItsName(HANDLE handle, const std::wstring &path);

// True when the name at `path` (its folder's path resolved, links in it followed) is reached
// at that name itself, not through a link of the host's file system at the name.
bool atItsOwnName(const std::wstring &path);

// The number of names (hard links) the open file has; 0 when it cannot tell.
DWORD nameCount(HANDLE handle);

// Run by an administrator: true when someone other than the administrators, the system
// and this account could change what the open folder holds at a name (remove, rename or
// replace an entry; take the folder itself away; change its owner or access), or owns
// it. Adding entries alone does not count: it can neither take nor replace what is
// there. `strict` counts every write, additions and attribute changes included: a folder
// that is to be the installer's alone.
bool othersCanChange(HANDLE object, bool strict);
// The first of `path` (links resolved; its nearest existing part when it is not there yet)
// and the folders above it that others can change that way; empty when there is none.
std::wstring firstFolderOthersCanChange(const std::wstring &path);
// True when this program runs with the administrators' rights.
bool runAsAdministrator();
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

// Deletes what the handle, opened at the name itself with DELETE access, holds: a file or
// a link, never a real folder (its attributes checked on the handle, a read-only mark taken
// off). False when it cannot.
bool deleteOpened(HANDLE handle);

// Deletes the file or link at `path` (a folder only when it is a link): the name opened
// itself, its attributes checked on the handle, a read-only mark taken off, and the
// deletion set on that handle. False when it is in use, protected or not there.
bool deleteName(const std::wstring &path);
// Removes `path` with everything in it, following no link: each folder is listed on its
// own handle, each entry opened beneath it, and an entry that the listing marks as a link,
// or that was reached through a link (of the host's file system), goes as a name or stays;
// nothing is deleted through it. True when nothing is left.
bool removeTree(const std::wstring &path);

// Writes what `write` puts into a new file beside `path` (created new, under a name no one
// can guess) and moves it over `path`; when anything fails the old file stays as it was.
// `security`, when given, is the new file's security descriptor.
bool replaceFile(const std::wstring &path, const std::function<bool(HANDLE file)> &write,
                 PSECURITY_DESCRIPTOR security = nullptr);
bool replaceFile(const std::wstring &path, const std::string &bytes);
// Copies the file open at `from` (with read access) over `path` that way. A file that no
// one but the administrators, the system and its owner may read is copied with no more
// access than that.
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
// The same, read on the open folder itself (opened with FILE_LIST_DIRECTORY): what its
// listing says of each entry, whatever is at the folder's path by now.
std::vector<Entry> entriesOf(HANDLE folder);

}  // namespace installer::win
