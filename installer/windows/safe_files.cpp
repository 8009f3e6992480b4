/*
 * Opens, checks, deletes and replaces files and folders through Win32 and NT handles, taking
 * decisions from what a handle reports once it is open. Handle owns each opened object, and
 * finalPath, identityOf and attributesOf answer where it really lies, which object it is and of
 * what kind. Removal holds the parent folder, then walks down with openBeneath and entriesOf,
 * emptying each folder before it is marked for deletion. Replacement writes a new file beside the
 * old one and renames it into place. Failures come back as an empty handle, an empty string,
 * nullopt or false, and several callers read GetLastError straight after, so cleanup must not slip
 * in between.
 */
#include "windows/safe_files.h"

#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>
#include <winternl.h>

#include <cwctype>

namespace installer::win {

// The handle held so far is closed before the new one is taken over, and the source is left empty,
// so one owner remains. Assigning an empty Handle is thus the way to close early, as replaceFile
// does before its move.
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

// Ownership passes to the caller: the destructor sees null afterwards and closes nothing.
HANDLE Handle::release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
}

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Folds one character at a time, so the length stays the same and positions in the folded text fit
// the original. The handle form of within depends on that when it cuts a prefix by length.
std::wstring folded(std::wstring text) {
    for (wchar_t &c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// The separator itself is left out: "C:\a\b" gives "C:\a", and a name without a separator gives an
// empty string, which callers take as having no parent. A path ending in a separator would give
// itself without it, so callers strip that first where it may occur.
std::wstring folderOf(const std::wstring &path) {
    const std::size_t last = path.find_last_of(L"\\/");
    return last == std::wstring::npos ? std::wstring() : path.substr(0, last);
}

}  // namespace

// Three characters are kept so that a drive root stays "C:\"; "C:" alone would mean the current
// folder on that drive.
std::wstring withoutTrailingSeparators(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

std::wstring finalPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
        if (size == 0) return {};
        // On success the returned size leaves out the terminating null and so is smaller than the
        // buffer. When the buffer is too short, it is the size needed, null included, and the loop
        // grows the string and asks again.
        if (size < path.size()) {
            path.resize(size);
            break;
        }
        path.resize(size + 1);
    }
    // The UNC form has to be tested first, because it also begins with the shorter prefix. Cutting
    // at 7 keeps one backslash and another is put before it: "\\?\UNC\server\share" becomes
    // "\\server\share".
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        path = L"\\" + path.substr(7);
    } else if (path.rfind(L"\\\\?\\", 0) == 0) {
        path = path.substr(4);
    }
    return withoutTrailingSeparators(path);
}

// Compares text only and opens nothing, so both paths should be resolved already. An empty path,
// such as finalPath gives on failure, is never inside.
bool within(const std::wstring &folder, const std::wstring &path) {
    if (folder.empty() || path.empty()) return false;
    const std::wstring f = folded(withoutTrailingSeparators(folder));
    const std::wstring p = folded(withoutTrailingSeparators(path));
    if (p == f) return true;
    // The separator at the end keeps siblings apart: with folder "C:\App", the path "C:\Apple\x"
    // does not start with "C:\APP\" once folded. A drive root already ends in one, and a second
    // would match nothing.
    const std::wstring prefix = f.back() == L'\\' ? f : f + L'\\';
    return p.rfind(prefix, 0) == 0;
}

Handle holdFolder(const std::wstring &path) {
    // Without FILE_SHARE_DELETE: the folder cannot be renamed or replaced while it is held.
    Handle folder(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // Opening with backup semantics succeeds for plain files too, so the kind is checked on the
    // handle, and anything but a folder is given back as an empty handle.
    const std::optional<Attributes> attributes = folder ? attributesOf(folder.get()) : std::nullopt;
    if (!attributes || !attributes->folder()) return {};
    return folder;
}

std::optional<FileIdentity> identityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
    // The index comes in two 32-bit halves; high 1 and low 2 make 0x100000002. Widening before the
    // shift keeps the high half from being lost.
    return FileIdentity{information.dwVolumeSerialNumber,
                        (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

DWORD nameCount(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(handle, &information) ? information.nNumberOfLinks : 0;
}

bool within(HANDLE folder, const std::wstring &folderPath, const std::wstring &path) {
    // The cheap text test settles most refusals and also guarantees that the path is at least as
    // long as the folder, which the substr below relies on.
    if (!within(folderPath, path)) return false;
    const std::wstring resolved = withoutTrailingSeparators(path);
    const std::wstring own = withoutTrailingSeparators(folderPath);
    // Names alike but for their case may be two folders side by side: the part of the
    // path that names the folder is opened and compared with it.
    const std::wstring named = resolved.substr(0, own.size());
    // When the spelling is exactly the same and the held folder still resolves to it, nothing
    // needs opening. With folder "C:\Work" and path "c:\work\a" the named part is "c:\work", which
    // differs in case, so the identities decide.
    if (named == own && finalPath(folder) == own) return true;
    const Handle opened(CreateFileW(named.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const std::optional<FileIdentity> reached = opened ? identityOf(opened.get()) : std::nullopt;
    const std::optional<FileIdentity> held = identityOf(folder);
    // Both identities must be known; two failed lookups would otherwise compare as equal.
    return reached && held && *reached == *held;
}

Handle openBeneath(HANDLE folder, const std::wstring &relative, ACCESS_MASK access, ULONG share, ULONG disposition,
                   ULONG options, PSECURITY_DESCRIPTOR security) {
    // UNICODE_STRING counts bytes in a 16-bit field, so the longest name is 0xfffe bytes, or 32767
    // characters. A longer one would wrap to a small length and open some other name.
    if (relative.empty() || relative.size() * sizeof(wchar_t) > 0xfffe) return {};
    // Checks every component before the system sees it. The condition is <= so that a trailing
    // backslash is caught too: for "a\" the second round starts at 2, finds an empty name and
    // refuses. A leading or doubled backslash fails the same way.
    for (std::size_t start = 0; start <= relative.size();) {
        std::size_t end = relative.find(L'\\', start);
        if (end == std::wstring::npos) end = relative.size();
        const std::wstring name = relative.substr(start, end - start);
        if (name.empty() || name == L"." || name == L"..") return {};
        start = end + 1;
    }
    UNICODE_STRING name{};
    name.Buffer = const_cast<wchar_t *>(relative.c_str());
    name.Length = static_cast<USHORT>(relative.size() * sizeof(wchar_t));
    name.MaximumLength = name.Length;
    OBJECT_ATTRIBUTES object{};
    object.Length = sizeof object;
    // The name is looked up from this open folder, so renaming something higher in the tree cannot
    // redirect it.
    object.RootDirectory = folder;
    object.ObjectName = &name;
    object.Attributes = OBJ_CASE_INSENSITIVE;
    object.SecurityDescriptor = security;
    IO_STATUS_BLOCK status{};
    HANDLE opened = nullptr;
    // Synchronous use of the handle needs SYNCHRONIZE together with FILE_SYNCHRONOUS_IO_NONALERT,
    // so both are added here whatever the caller asks for. Without them ordinary reads and
    // listings on the handle would not simply wait for their result.
    const NTSTATUS result = NtCreateFile(&opened, access | SYNCHRONIZE, &object, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                                         disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result < 0) {
        // Native calls return a status and leave the last error alone. It is translated here
        // because removeEntry tells a missing entry or a sharing violation from other failures by
        // GetLastError.
        SetLastError(RtlNtStatusToDosError(result));
        return {};
    }
    return Handle(opened);
}

bool openedAtItsName(HANDLE handle, const std::wstring &path) {
    const std::wstring resolved = finalPath(handle);
    // An unresolved handle counts as not at its name, so a deletion that asks here is refused when
    // in doubt.
    return !resolved.empty() && folded(resolved) == folded(withoutTrailingSeparators(path));
}

namespace {

// The administrators, the system, the installer service and this account.
bool trusted(PSID sid) {
    if (sid == nullptr || !IsValidSid(sid)) return false;
    for (const WELL_KNOWN_SID_TYPE known : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
        if (IsWellKnownSid(sid, known)) return true;
    }
    static const std::wstring kInstallerService = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    wchar_t *text = nullptr;
    if (ConvertSidToStringSidW(sid, &text)) {
        const bool service = kInstallerService == text;
        LocalFree(text);
        if (service) return true;
    }
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    // TOKEN_USER holds only a pointer to the SID, whose bytes follow in the same buffer; the
    // buffer therefore has room for the structure and the longest SID.
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
    DWORD size = 0;
    const bool own = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
                     EqualSid(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid, sid);
    CloseHandle(token);
    return own;
}

}  // namespace

// Answers true whenever the owner or access list cannot be read, so a caller that refuses on true
// also refuses on doubt. Otherwise the owner is judged first, since an owner can rewrite the
// access list whatever it says now, and then the allowing entries one by one.
bool othersCanChange(HANDLE object, bool strict) {
    constexpr ACCESS_MASK kChangeNames =
        FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL | MAXIMUM_ALLOWED;
    constexpr ACCESS_MASK kAnyWrite = kChangeNames | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_EA |
                                      FILE_WRITE_ATTRIBUTES | GENERIC_WRITE;
    // An entry that grants others only FILE_ADD_FILE therefore passes the plain check and fails
    // the strict one.
    const ACCESS_MASK changes = strict ? kAnyWrite : kChangeNames;
    PSID owner = nullptr;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &access, nullptr, &descriptor) != ERROR_SUCCESS) {
        return true;
    }
    // No access list at all lets everyone do everything.
    bool changeable = !trusted(owner) || access == nullptr;
    for (DWORD i = 0; !changeable && i < access->AceCount; ++i) {
        void *entry = nullptr;
        if (!GetAce(access, i, &entry)) {
            changeable = true;
            break;
        }
        const auto *header = static_cast<const ACE_HEADER *>(entry);
        // Denials only take away; an entry only for what is made inside does not apply here.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
        auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
        if ((allowed->Mask & changes) != 0 && !trusted(reinterpret_cast<PSID>(&allowed->SidStart))) changeable = true;
    }
    // The owner and the access list point into this descriptor, so it is freed only after the last
    // entry has been looked at.
    LocalFree(descriptor);
    return changeable;
}

bool runAsAdministrator() {
    unsigned char sid[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof sid;
    BOOL member = FALSE;
    // A null token means the caller's own effective one. Membership must be enabled in it: an
    // administrator's process that is not elevated has the group for denials only and gets false.
    return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) &&
           CheckTokenMembership(nullptr, sid, &member) && member;
}

std::optional<Attributes> attributesOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
    return Attributes{information.dwFileAttributes};
}

Handle openInside(const std::wstring &inside, const std::wstring &path, DWORD access, bool *leftOut) {
    // Cleared first, so that a name that cannot be opened at all is told apart from one that
    // opened and led out. A handle whose path cannot be resolved counts as having led out.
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
        // Windows refuses to delete a read-only file, so the mark goes first. Zero attributes
        // would mean "leave unchanged": a file with only the read-only bit would come to 0 and
        // keep it, hence the added FILE_ATTRIBUTE_NORMAL. The zeroed times likewise leave the
        // file's times alone.
        basic.FileAttributes = (attributes.attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    // This only marks the object; the name goes when the last handle to it closes. A folder that
    // still holds entries is refused here.
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

bool deleteOpened(HANDLE handle) {
    const std::optional<Attributes> attributes = attributesOf(handle);
    if (!attributes || (attributes->folder() && !attributes->reparsePoint())) return false;
    return markDeleted(handle, *attributes);
}

namespace {

// Resolves the parent with its links followed and puts the last name back on, so that only a link
// at the last name makes a difference. If "D:\link" leads to "C:\real", the path "D:\link\x" is
// expected at "C:\real\x".
bool openedAtItsOwnName(HANDLE name, const std::wstring &path) {
    const std::wstring parent = folderOf(path);
    const Handle folder(parent.empty() ? INVALID_HANDLE_VALUE
                                       : CreateFileW(parent.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return folder && openedAtItsName(name, finalPath(folder.get()) + path.substr(parent.size()));
}

}  // namespace

bool atItsOwnName(const std::wstring &path) {
    // Stripped here and below because the parent is cut at the last separator; with one at the
    // end, the folder would be taken for its own parent.
    const Handle name = openName(withoutTrailingSeparators(path), FILE_READ_ATTRIBUTES);
    return name && openedAtItsOwnName(name.get(), withoutTrailingSeparators(path));
}

bool deleteName(const std::wstring &path) {
    Handle name = openName(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    // A host link resolves to its target: deleting through it would delete the target.
    return name && openedAtItsOwnName(name.get(), path) && deleteOpened(name.get());
}

namespace {

constexpr ULONG kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

// Removes the entry `name` of the open folder `parent` (resolved path `parentPath`), which
// its listing describes with `listed`.
bool removeEntry(HANDLE parent, const std::wstring &parentPath, const std::wstring &name, DWORD listed) {
    const bool listedAsLink = (listed & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool listedAsFolder = (listed & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::wstring path = parentPath + L"\\" + name;
    if (listedAsLink || !listedAsFolder) {
        const Handle entry = openBeneath(parent, name, kDeleteAccess, kShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT);
        if (!entry) return GetLastError() == ERROR_FILE_NOT_FOUND;
        const std::optional<Attributes> attributes = attributesOf(entry.get());
        // Opened as the link itself; what a host link reaches is no concern of the removal.
        if (!attributes || !openedAtItsName(entry.get(), path)) return false;
        // The listing may be out of date: what it called a file or link can be a real folder by
        // now, and that is not deleted here.
        if (attributes->folder() && !attributes->reparsePoint()) return false;
        return markDeleted(entry.get(), *attributes);
    }
    // Opened without DELETE access, for listing only. It shares everything, so the second open
    // below is not blocked by this handle, which stays open until the function returns.
    const Handle folder = openBeneath(parent, name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES, kShareAll,
                                      FILE_OPEN, FILE_OPEN_REPARSE_POINT | FILE_DIRECTORY_FILE);
    if (!folder) return GetLastError() == ERROR_FILE_NOT_FOUND;
    const std::optional<Attributes> attributes = attributesOf(folder.get());
    const std::optional<FileIdentity> identity = identityOf(folder.get());
    // A link put in place of the folder since the listing would show here as a reparse point or
    // resolve elsewhere; the descent stops before anything in its target is touched.
    if (!attributes || !identity || attributes->reparsePoint() || !openedAtItsName(folder.get(), path)) return false;
    bool emptied = true;
    for (const Entry &inside : entriesOf(folder.get())) {
        if (!removeEntry(folder.get(), path, inside.name, inside.attributes)) emptied = false;
    }
    if (!emptied) return false;
    // A program that has just ended in this folder (a package's removal program) lets it
    // go a moment after its end is reported. What is deleted is the folder just emptied.
    for (int attempt = 0;; ++attempt) {
        const Handle emptiedFolder = openBeneath(parent, name, kDeleteAccess, kShareAll, FILE_OPEN,
                                                 FILE_OPEN_REPARSE_POINT | FILE_DIRECTORY_FILE);
        // The name was opened anew, so it may now stand for another folder; only the one emptied
        // above may be deleted.
        if (emptiedFolder && identityOf(emptiedFolder.get()) != identity) return false;
        if (emptiedFolder && markDeleted(emptiedFolder.get(), *attributes)) return true;
        // Only a sharing violation is worth waiting for. Attempts run from 0 to 20 with 100 ms
        // between them, so the wait is about two seconds at most; any other error, such as a
        // folder filled again, ends at once.
        if (GetLastError() != ERROR_SHARING_VIOLATION || attempt == 20) return false;
        Sleep(100);
    }
}

}  // namespace

bool removeTree(const std::wstring &path) {
    const std::wstring folder = withoutTrailingSeparators(path);
    const std::wstring parentPath = folderOf(folder);
    if (parentPath.empty()) return false;
    // Held until the removal ends, so the parent cannot be moved or swapped while entries are
    // opened beneath it. A missing parent means there is nothing left to remove, which is success.
    const Handle parent = holdFolder(parentPath);
    if (!parent) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    const std::wstring name = folder.substr(parentPath.size() + 1);
    // The link flag of the name itself, as the parent's listing gives it.
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(folder.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    FindClose(search);
    return removeEntry(parent.get(), finalPath(parent.get()), name, found.dwFileAttributes);
}

std::wstring firstFolderOthersCanChange(const std::wstring &path) {
    std::wstring existing = withoutTrailingSeparators(path);
    Handle folder;
    // Climbs to the nearest part that can be opened, as a path still to be created takes its
    // protection from there. For "C:\a\b\c" with only "C:\a" present, the check starts at "C:\a".
    for (;;) {
        folder = Handle(CreateFileW(existing.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (folder) break;
        const std::wstring parent = folderOf(existing);
        if (parent.empty() || parent == existing) return existing;
        existing = parent;
    }
    std::wstring resolved = finalPath(folder.get());
    if (resolved.empty()) return existing;
    for (;;) {
        if (othersCanChange(folder.get(), false)) return resolved;
        std::wstring parent = folderOf(resolved);
        // Cutting "C:\a" gives "C:", which would name the drive's current folder, so the root's
        // backslash is put back. At "C:\" the same step gives "C:\" again, and that equality ends
        // the climb.
        if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
        if (parent.empty() || parent == resolved) return {};
        resolved = parent;
        folder = Handle(CreateFileW(resolved.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        // A folder above that cannot be opened cannot be checked either, so it is reported like
        // one that others can change.
        if (!folder) return resolved;
    }
}

std::wstring unguessableName(const std::wstring &prefix) {
    unsigned char bytes[8] = {};
    BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring name = prefix;
    for (unsigned char byte : bytes) {
        // High digit first: the byte 0x3f adds "3" and then "f", so 8 bytes make 16 digits.
        name += kDigits[byte >> 4];
        name += kDigits[byte & 15];
    }
    return name;
}

bool replaceFile(const std::wstring &path, const std::function<bool(HANDLE file)> &write, PSECURITY_DESCRIPTOR security) {
    const std::wstring folder = folderOf(path);
    if (folder.empty()) return false;
    // The folder is held while the new file is made and moved into place.
    const Handle held = holdFolder(folder);
    if (!held) return false;
    // The temporary file lies in the same folder as its target, so the move is a rename on one
    // volume and not a copy that could stop halfway.
    const std::wstring temporary = folder + L"\\" + unguessableName(L"~install-");
    SECURITY_ATTRIBUTES attributesOfNew{sizeof attributesOfNew, security, FALSE};
    // CREATE_NEW fails on a name already in use, and share mode 0 keeps others from opening the
    // file while it is written.
    Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, security != nullptr ? &attributesOfNew : nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;
    const std::optional<Attributes> attributes = attributesOf(file.get());
    // The order matters: the handle is checked before the callback writes anything, and the data
    // is flushed before the move, so that the name does not come to stand for contents still in
    // the cache.
    bool ok = attributes && !attributes->folder() && !attributes->reparsePoint() && write(file.get()) &&
              FlushFileBuffers(file.get());
    // Closed before the move, because a handle that shares nothing would block the rename, and the
    // deletion on failure too.
    file = Handle();
    if (ok) ok = MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileW(temporary.c_str());
    return ok;
}

namespace {

bool writeAll(HANDLE file, const char *data, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so larger data goes in pieces of at most 1 GiB. For 2.5
        // GiB that is two full pieces and one half, if each is written whole.
        const DWORD chunk = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
        // A write that succeeds with no bytes would leave the size unchanged and loop forever, so
        // it counts as a failure.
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

namespace {

// True when someone but the administrators, the system and this account may read the file.
bool othersCanRead(HANDLE file) {
    constexpr ACCESS_MASK kRead = FILE_READ_DATA | FILE_EXECUTE | GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Unknown: the copy gets what its folder gives, as any new file.
    if (GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &access, nullptr, &descriptor) !=
        ERROR_SUCCESS) {
        return true;
    }
    bool readable = access == nullptr;
    for (DWORD i = 0; !readable && i < access->AceCount; ++i) {
        void *entry = nullptr;
        // An entry that cannot be read ends the search with "not readable by others", which leads
        // to the narrower access for the copy.
        if (!GetAce(access, i, &entry)) break;
        const auto *header = static_cast<const ACE_HEADER *>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
        auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
        if ((allowed->Mask & kRead) != 0 && !trusted(reinterpret_cast<PSID>(&allowed->SidStart))) readable = true;
    }
    LocalFree(descriptor);
    return readable;
}

}  // namespace

bool replaceWithCopy(const std::wstring &path, HANDLE from) {
    const std::optional<Attributes> attributes = attributesOf(from);
    if (!attributes || attributes->folder()) return false;
    // The caller may have read from the handle already, so copying starts again at the beginning.
    // The returned position alone can look like the error value, which is why GetLastError is
    // asked as well.
    if (SetFilePointer(from, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
    // A file only its owner and the administrators may read stays so where it is copied to.
    PSECURITY_DESCRIPTOR restricted = nullptr;
    // When others may read the source, the descriptor stays null and the new file takes its access
    // from its folder. Otherwise the list is protected against inheritance and names the system,
    // the administrators and the owner, and a failure to build it stops the copy rather than
    // widening access.
    if (!othersCanRead(from) &&
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;OW)", SDDL_REVISION_1,
                                                              &restricted, nullptr)) {
        return false;
    }
    // Frees the descriptor on return, after replaceFile has used it; a null one is harmless to
    // LocalFree.
    struct Freed {
        PSECURITY_DESCRIPTOR descriptor;
        ~Freed() { LocalFree(descriptor); }
    } freed{restricted};
    return replaceFile(path, [&](HANDLE file) {
        char buffer[65536];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(from, buffer, sizeof buffer, &got, nullptr)) return false;
            // A successful read of zero bytes is the end of the file; an empty source thus gives
            // an empty copy.
            if (got == 0) return true;
            if (!writeAll(file, buffer, got)) return false;
        }
    }, restricted);
}

bool makeFolders(const std::wstring &path) {
    const std::wstring folder = withoutTrailingSeparators(path);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::wstring parent = folderOf(folder);
    // Parents are made first by recursion, which ends at the first existing folder. A bare "C:" is
    // skipped because a drive cannot be created.
    if (!parent.empty() && parent != folder && !(parent.size() == 2 && parent[1] == L':') && !makeFolders(parent)) {
        return false;
    }
    // Another process may create the folder between the check above and this call, so "already
    // exists" counts as success.
    return CreateDirectoryW(folder.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::wstring makePrivateFolder(const std::wstring &parent, const std::wstring &prefix) {
    if (!makeFolders(parent)) return {};
    // Full access for the folder's owner and the system, nothing inherited, nothing for others.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The entries carry OICI, so files and folders made inside later inherit the same two grants.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)", SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return {};
    }
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
    std::wstring made;
    // Each failure is answered with a fresh name, up to 16 times, whatever its cause; after that
    // the result is empty.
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
    // A folder that cannot be listed gives the same empty list as one with nothing in it, so
    // callers cannot tell the two apart.
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") entries.push_back({name, found.dwFileAttributes});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

std::vector<Entry> entriesOf(HANDLE folder) {
    std::vector<Entry> entries;
    alignas(8) unsigned char buffer[64 * 1024];
    // The first call uses the restart class, so the listing begins at the top even if the handle
    // was listed before; the later ones carry on from there. Any failure ends the loop, the normal
    // end of the listing included.
    for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
        if (!GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer)) break;
        for (std::size_t offset = 0;;) {
            const auto *found = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(buffer + offset);
            // The name has no terminating null and its length is in bytes, so the count of
            // characters is worked out from it.
            const std::wstring name(found->FileName, found->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.push_back({name, found->FileAttributes});
            // Records vary in size and are chained by offsets from one to the next; 0 marks the
            // last in this buffer, after which the next batch is fetched.
            if (found->NextEntryOffset == 0) break;
            offset += found->NextEntryOffset;
        }
    }
    return entries;
}

}  // namespace installer::win
