// Root-safe file work. The installer runs as root on folders that a package or another
// user shapes: every name inside such a folder is resolved beneath a descriptor of the
// folder (openat2 with RESOLVE_BENEATH and RESOLVE_NO_MAGICLINKS), a final name is never
// followed when it is created, replaced or deleted, files are written whole to a new
// temporary file beside their place and renamed over it, and modes are set on the
// descriptor written, never taken from the package.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace installer::safe {

// An open descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd &&other) noexcept : fd_(other.release()) {}
    Fd &operator=(Fd &&other) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd();

    int get() const { return fd_; }
    int release();
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Modes as install(1) gives them: programs (any execute bit in the package) 0755, other
// files 0644, folders 0755; never set-user-ID, set-group-ID, sticky or writable by others,
// and never readable or runnable by those the package's file kept out (0600 stays 0600).
inline constexpr mode_t kFolderMode = 0755;
mode_t installedMode(mode_t packageMode);

// True when a user other than root and this process's own can change the entry open as
// `fd` (or at `path`, no link followed): it belongs to such a user, or its mode bits or an
// access ACL let such a user or a group other than root's write to it, and it is not a
// sticky folder of root's (like /tmp, where no one renames or deletes another user's
// entries). With an ACL the group bits are only its mask, so the ACL itself decides; one
// that cannot be read counts as letting others write.
bool othersCanChange(int fd);
bool othersCanChange(const std::string &path);

// The first folder that decides what `path` names and that another user can change
// (othersCanChange): `path` itself, each folder above it, and the folders a link on the
// way leads to. Nothing when there is none; a part of the path that is not there yet ends
// the walk (the run makes it). Checked by path: once no other user can change a folder,
// no one can put another in its place afterwards.
std::optional<std::string> folderOthersCanChange(const std::string &path);

// A folder the installer itself named (absolute, chosen by it or by the person running
// it), opened to work beneath. Links in its own path are followed.
Fd openFolder(const std::string &path);

// `relative` ("a/b/c", leading "/" ignored) resolved beneath `folder`: links inside are
// followed, but never out of the folder, and no magic link of /proc. errno EXDEV or
// ELOOP when the name leads out.
Fd openBeneath(int folder, const std::string &relative, int flags, mode_t mode = 0);
bool leadsOut(int error);

// The folder that holds the last name of `relative`, resolved beneath `folder`, with that
// name; nothing when the name is empty, "." or "..", or its folder cannot be reached.
struct Place {
    Fd folder;
    std::string name;
};
std::optional<Place> placeBeneath(int folder, const std::string &relative);
// The same for an absolute path the installer named: its folder opened as named.
std::optional<Place> placeOf(const std::string &path);
// `path` (absolute) as recorded earlier and carried out later, as root: its folder reached
// from "/" without following any link, and only when no other user can change that folder
// or one above it; nothing otherwise (errno ENOENT when the folder is not there). Run by
// another user, placeOf.
std::optional<Place> recordedPlace(const std::string &path);

// The folders of `path` made where missing, each with `mode` set on it (whatever the
// umask); an existing one must be a folder (a link to one is followed: the installer
// named the path). True when the folder is there afterwards.
bool makeFolders(const std::string &path, mode_t mode = kFolderMode);

// The folder `path` (absolute) opened, its missing parts made on the way as makeFolders
// makes them, each part reached beneath the descriptor of the one above and a part that
// is made opened without following a link. Run as root, a part that is another user's (a
// folder, or a link they made in a sticky folder, where they may add names) or that
// others can change stops the walk: `refused` names it, and the folder is not open.
struct MadeFolder {
    Fd folder;
    std::string refused;
};
MadeFolder openMadeFolders(const std::string &path, mode_t mode = kFolderMode);

// Writes what `write` puts into a new file beside `name` in `folder` (created O_EXCL with
// a name no one can guess, `mode` set on the descriptor), flushes it to the disk and
// renames it over `name`. The old file, or a link planted at `name`, is replaced whole;
// when anything fails the old one stays as it was and the new one goes.
bool replaceFile(int folder, const std::string &name, mode_t mode, const std::function<bool(int fd)> &write);
bool replaceFile(int folder, const std::string &name, mode_t mode, const std::string &text);
// Copies the regular file open at `from` over `name` in `folder` that way.
bool replaceWithCopy(int folder, const std::string &name, int from, mode_t mode);

bool writeAll(int fd, const char *data, std::size_t size);
// The whole content of an open file, or nothing when it cannot be read.
std::optional<std::string> readAll(int fd);

// Removes `name` in `folder` with everything in it, following no link (a link is removed
// as a file). True when nothing is left at `name`.
bool removeTree(int folder, const std::string &name);

// A new folder no one else can use (0700), with a name no one can guess, inside `parent`
// (made when missing), with its descriptor; nothing when it cannot be made.
struct PrivateFolder {
    std::string path;
    Fd folder;
};
std::optional<PrivateFolder> makePrivateFolder(const std::string &parent, const std::string &prefix);

// The path of an open descriptor, as the kernel resolved it.
std::string pathOf(int fd);

// The entry `name` of `folder`, no link followed, opened with O_PATH and its type checked
// before anything opens it for reading: a regular file with no second name (a hard link
// could be any file of the machine), or, with `folderToo`, a folder. Then reopened through
// that descriptor with `flags`. -1 (errno set) otherwise.
Fd openChecked(int folder, const std::string &name, int flags, bool folderToo = false);
// The same for an entry open already (with O_PATH).
Fd reopenChecked(int entry, int flags, bool folderToo = false);

// Reads the open file whole, refused (nothing) past `limit` bytes.
std::optional<std::string> readAtMost(int fd, std::size_t limit);

}  // namespace installer::safe
