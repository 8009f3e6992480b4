/*
 * Does file work through open descriptors instead of paths, so that a name swapped by another user
 * between two steps does not redirect the work. Folders are reached first (beneath a descriptor,
 * from "/" without links, or made part by part), and the later calls name an entry relative to the
 * folder held open. A second group judges from owner, mode bits and access ACL whether another
 * user could change an entry, and walks a path with that test; the recorded deletions and the
 * folders made as root depend on it. New content goes to a temporary file that is renamed into
 * place. Failures come back as an empty Fd, nothing or false, and several callers read errno
 * straight afterwards, so a call put in between can change their answer.
 */
#include "linux/safe_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

namespace installer::safe {

// The descriptor held before is closed first, and `other` is left empty so that one object alone
// closes the number. Without the self test, assigning an Fd to itself would close the descriptor
// it is meant to keep.
Fd &Fd::operator=(Fd &&other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) close(fd_);
}

// Hands the descriptor over: the destructor no longer closes it, so the caller must.
int Fd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

mode_t installedMode(mode_t packageMode) {
    const mode_t mode = (packageMode & 0111) != 0 ? 0755 : 0644;
    // The mask drops the bits the package's file lacked, but `| 0700` spares the owner's: 0750
    // gives 0755 & 0750 = 0750, 0600 gives 0644 & 0700 = 0600, and 0444 gives 0644 & 0744 = 0644,
    // which the owner can write.
    return mode & (packageMode | 0700);
}

namespace {

// Whether an access ACL in the kernel's form (a version word, then a tag, permissions and
// id for each entry) lets a user other than root and `self`, or a group other than root's,
// write. Named entries and the owning group are bounded by the mask; a form not understood
// counts as letting them.
bool aclLetsOthersWrite(const std::string &acl, gid_t group, uid_t self) {
    constexpr unsigned kVersion = 2, kUser = 0x02, kGroupObject = 0x04, kGroup = 0x08, kMask = 0x10, kWrite = 2;
    auto byte = [&acl](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(acl[at])); };
    auto word = [&byte](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
    auto id = [&](std::size_t at) { return word(at) | word(at + 2) << 16; };
    // Four bytes of version, then eight for each entry (tag 2, permissions 2, id 4), low byte
    // first: three entries make 28 bytes. The size is tested before any word is read, which keeps
    // the reads below inside the string.
    if (acl.size() < 4 || (acl.size() - 4) % 8 != 0 || id(0) != kVersion) return true;
    // Without a mask entry the permissions stand as written, hence 7. The mask needs a pass of its
    // own, since it can come after entries it limits: a named user with 6 (read and write) under a
    // mask of 4 has 6 & 4 & 2 = 0 and cannot write.
    unsigned mask = 7;
    for (std::size_t at = 4; at < acl.size(); at += 8) {
        if (word(at) == kMask) mask = word(at + 2);
    }
    for (std::size_t at = 4; at < acl.size(); at += 8) {
        if ((word(at + 2) & mask & kWrite) == 0) continue;
        const unsigned tag = word(at);
        const unsigned who = id(at + 4);
        // The entries for the owner and for everyone else are not looked at here; `changeable`
        // judges those by the file's owner and its S_IWOTH bit.
        if ((tag == kUser && who != 0 && who != self) || (tag == kGroupObject && group != 0) || (tag == kGroup && who != 0)) {
            return true;
        }
    }
    return false;
}

// The access ACL read through `get` (getxattr's shape): empty when there is none, nothing
// when it cannot be read.
template <typename Get>
std::optional<std::string> accessAcl(Get get) {
    // The first call asks for the size, the second for the content. An ACL that grows in between
    // gives ERANGE and another round; after four rounds the result is nothing, which `changeable`
    // counts as writable.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        // No ACL, or a filesystem without them, is an answer and not a failure: the mode bits
        // alone then decide.
        if (size < 0) return errno == ENODATA || errno == ENOTSUP ? std::optional<std::string>("") : std::nullopt;
        std::string acl(static_cast<std::size_t>(size), '\0');
        const ssize_t got = get(acl.data(), acl.size());
        if (got >= 0) {
            acl.resize(static_cast<std::size_t>(got));
            return acl;
        }
        // It grew between the two calls: ask again.
        if (errno != ERANGE) return errno == ENODATA ? std::optional<std::string>("") : std::nullopt;
    }
    return std::nullopt;
}

constexpr const char *kAccessAcl = "system.posix_acl_access";

// The owner comes first, because an owner can change the mode whatever it is now, so a sticky bit
// does not excuse a foreign owner. For example, root's folder with group 50 and mode 0775 is
// changeable, and the same folder with group 0 and no ACL is not.
bool changeable(const struct stat &info, const std::optional<std::string> &acl) {
    const uid_t self = geteuid();
    if (info.st_uid != 0 && info.st_uid != self) return true;
    const bool writable = (info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && info.st_gid != 0) || !acl ||
                          (!acl->empty() && aclLetsOthersWrite(*acl, info.st_gid, self));
    if (!writable) return false;
    // Reached only when others can write: /tmp as root's 1777 gives false here, while a 0777
    // folder without the sticky bit gives true, and so does a sticky folder owned by this
    // process's own non-root user.
    return !(S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0 && info.st_uid == 0);
}

}  // namespace

bool othersCanChange(int fd) {
    struct stat info {};
    // An entry that cannot be examined counts as changeable, so a caller refuses it rather than
    // relying on it.
    if (fstat(fd, &info) != 0) return true;
    // A link has no ACL of its own.
    if (S_ISLNK(info.st_mode)) return changeable(info, std::string());
    return changeable(info, accessAcl([fd](char *buffer, std::size_t size) {
                          const ssize_t got = fgetxattr(fd, kAccessAcl, buffer, size);
                          if (got >= 0 || errno != EBADF) return got;
                          // A descriptor opened with O_PATH reads its attributes through /proc.
                          const std::string self = "/proc/self/fd/" + std::to_string(fd);
                          return getxattr(self.c_str(), kAccessAcl, buffer, size);
                      }));
}

bool othersCanChange(const std::string &path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return true;
    if (S_ISLNK(info.st_mode)) return changeable(info, std::string());
    return changeable(info, accessAcl([&path](char *buffer, std::size_t size) {
                          return lgetxattr(path.c_str(), kAccessAcl, buffer, size);
                      }));
}

namespace {

// Splits at "/" and drops empty names and ".": "/a//./b/../c" gives a, b, .., c. The ".." stays
// because after a link the folder above is not the one written before it, and only the walk knows
// which it is.
std::vector<std::string> namesOf(const std::string &path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        std::string name = path.substr(start, end - start);
        start = end + 1;
        if (!name.empty() && name != ".") names.push_back(std::move(name));
    }
    return names;
}

// Walks from "/" one name at a time, with `reached` as the link-free path so far. Each folder is
// tested before a name is looked up in it, since whoever can change the folder decides what the
// name means. A relative path, or links nested too deeply, return the path itself, which callers
// take as a refusal.
std::optional<std::string> firstChangeable(const std::string &path, int depth) {
    // Links of links: as many as the kernel itself follows.
    if (depth > 40 || path.empty() || path.front() != '/') return path;
    std::string reached = "/";
    struct stat info {};
    if (lstat("/", &info) != 0) return std::string("/");
    for (const std::string &name : namesOf(path)) {
        if (othersCanChange(reached)) return reached;
        if (name == "..") {
            // The folder above what was reached, as the kernel resolves it.
            reached = reached == "/" ? "/" : reached.substr(0, std::max<std::size_t>(1, reached.find_last_of('/')));
            if (lstat(reached.c_str(), &info) != 0) return reached;
            continue;
        }
        const std::string next = reached == "/" ? "/" + name : reached + "/" + name;
        if (lstat(next.c_str(), &info) != 0) return errno == ENOENT ? std::nullopt : std::optional<std::string>(next);
        if (S_ISLNK(info.st_mode)) {
            // A link of another user's (one they made in a sticky folder) is theirs to point
            // elsewhere; one of ours stands as it is, and where it leads counts.
            if (info.st_uid != 0 && info.st_uid != geteuid()) return next;
            char target[4096];
            const ssize_t length = readlink(next.c_str(), target, sizeof target);
            // readlink adds no ending zero and cuts a long target silently, so a completely filled
            // buffer may hold only part of it and is refused.
            if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) return next;
            std::string to(target, static_cast<std::size_t>(length));
            // A relative target starts at the link's own folder: "../share" found in /usr/lib
            // becomes "/usr/lib/../share". The nested call then tests that whole path again from
            // "/".
            if (to.front() != '/') to = reached + "/" + to;
            if (auto changeable = firstChangeable(to, depth + 1)) return changeable;
            char resolved[PATH_MAX];
            // The walk goes on from the resolved target, which keeps `reached` free of links for
            // the names and the ".." that follow.
            if (realpath(next.c_str(), resolved) == nullptr) return std::nullopt;
            reached = resolved;
            if (lstat(reached.c_str(), &info) != 0) return reached;
            continue;
        }
        reached = next;
    }
    // The loop tests a folder only when another name follows, so the last entry reached is tested
    // here.
    if (othersCanChange(reached)) return reached;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> folderOthersCanChange(const std::string &path) { return firstChangeable(path, 0); }

// O_PATH gives a handle to resolve names beneath, not one to list or read the folder with.
Fd openFolder(const std::string &path) { return Fd(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)); }

Fd openBeneath(int folder, const std::string &relative, int flags, mode_t mode) {
    const std::size_t start = relative.find_first_not_of('/');
    // RESOLVE_BENEATH refuses an absolute path, so leading slashes go: "/a/b" becomes "a/b", and
    // "" or "/" becomes ".", the folder itself.
    const std::string path = start == std::string::npos ? std::string(".") : relative.substr(start);
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd = -1;
    // openat2 can answer EAGAIN when a rename or mount elsewhere runs while it resolves "..": the
    // kernel could not be sure the path stayed beneath, and asking again is the expected reply.
    do {
        fd = syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how);
    } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
    return Fd(static_cast<int>(fd));
}

// EXDEV is the answer of RESOLVE_BENEATH, ELOOP that of RESOLVE_NO_MAGICLINKS; a plain loop of
// links gives ELOOP too and counts the same. Pass the errno of the failed open before another call
// changes it.
bool leadsOut(int error) { return error == EXDEV || error == ELOOP; }

namespace {

// Cuts a path into parent and last name and lets `openParent` decide how the parent is reached.
// "/opt/app/" gives "/opt" and "app", "/x" gives "/" and "x", "x" gives "." and "x". When the
// opener fails, its errno is left for the caller.
std::optional<Place> split(const std::string &path, const std::function<Fd(const std::string &)> &openParent) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::size_t slash = trimmed.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : trimmed.substr(0, slash);
    std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    // These name a folder itself or the one above, not an entry in the parent that could be
    // replaced or deleted; "/" ends here with an empty name.
    if (name.empty() || name == "." || name == ".." || name == "/") return std::nullopt;
    Fd folder = openParent(parent);
    if (!folder) return std::nullopt;
    return Place{std::move(folder), std::move(name)};
}

}  // namespace

std::optional<Place> placeBeneath(int folder, const std::string &relative) {
    return split(relative, [folder](const std::string &parent) {
        return parent == "/" ? openBeneath(folder, ".", O_PATH | O_DIRECTORY) : openBeneath(folder, parent, O_PATH | O_DIRECTORY);
    });
}

std::optional<Place> placeOf(const std::string &path) { return split(path, openFolder); }

std::optional<Place> recordedPlace(const std::string &path) {
    // A relative path would depend on the working folder at the time it is carried out, not on the
    // one when it was recorded.
    if (path.empty() || path.front() != '/') return std::nullopt;
    // A user's own deletions reach only what that user may change anyway.
    if (geteuid() != 0) return placeOf(path);
    // A link anywhere in the parent makes openat2 fail with ELOOP, whereas a missing folder gives
    // ENOENT. The restart queue depends on the difference: it counts ENOENT as already deleted and
    // anything else as failed.
    std::optional<Place> place = split(path, [](const std::string &parent) {
        const Fd top(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!top) return Fd();
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const std::string relative = parent == "/" ? std::string(".") : parent.substr(1);
        long fd = -1;
        do {
            fd = syscall(SYS_openat2, top.get(), relative.c_str(), &how, sizeof how);
        } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
        return Fd(static_cast<int>(fd));
    });
    if (!place) return std::nullopt;
    // Reached without a link, the folder's kernel path is the recorded one.
    if (folderOthersCanChange(pathOf(place->folder.get()))) {
        // The walk may have left any errno behind; a leftover ENOENT would make the restart queue
        // take a refused path for one already gone.
        errno = EPERM;
        return std::nullopt;
    }
    return place;
}

// Goes down one descriptor at a time, so each name is made or opened in the folder just reached. A
// relative path starts at the working folder.
bool makeFolders(const std::string &path, mode_t mode) {
    if (path.empty()) return false;
    Fd current(open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::size_t start = 0;
    while (current && start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        // Making first and accepting EEXIST leaves no gap between a test and the making. With 0700
        // no other user gets in before fchmod sets the wanted mode.
        if (mkdirat(current.get(), name.c_str(), 0700) == 0) {
            // Made here: its mode is ours to set, whatever the umask.
            Fd made(openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!made || fchmod(made.get(), mode) != 0) return false;
            current = std::move(made);
        } else if (errno == EEXIST) {
            // O_DIRECTORY refuses a file at this name; `current` is then empty, the loop stops and
            // the result is false.
            current = Fd(openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        } else {
            return false;
        }
    }
    return static_cast<bool>(current);
}

// Callers must test `folder` first: `refused` is filled only when a part was turned down for its
// owner or its permissions, and stays empty for a relative path or an ordinary failure such as a
// full disk.
MadeFolder openMadeFolders(const std::string &path, mode_t mode) {
    MadeFolder result;
    if (path.empty() || path.front() != '/') return result;
    const bool asRoot = geteuid() == 0;
    auto othersOwn = [](const struct stat &info) { return info.st_uid != 0 && info.st_uid != geteuid(); };
    Fd current(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string reached;
    for (const std::string &name : namesOf(path)) {
        if (!current) return result;
        reached += "/" + name;
        if (mkdirat(current.get(), name.c_str(), 0700) == 0) {
            // Made here: its mode is ours to set, whatever the umask; no link is followed
            // to reach it, whatever another user put at its name since.
            Fd made(openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat info {};
            // Someone who can rename in the folder above could have put their own folder here
            // since mkdirat, so the owner is read from the descriptor before the mode is set on
            // it.
            if (!made || fstat(made.get(), &info) != 0 || othersOwn(info) || fchmod(made.get(), mode) != 0) {
                if (made) result.refused = reached;
                return result;
            }
            current = std::move(made);
            continue;
        }
        if (errno != EEXIST) return result;
        struct stat entry {};
        // The entry is examined without following it, because the open below would show only the
        // owner of a link's target and not who made the link.
        if (fstatat(current.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return result;
        if (asRoot && othersOwn(entry)) {
            result.refused = reached;
            return result;
        }
        current = Fd(openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        // Judges the folder that was opened, which for a link is its target, not the name.
        if (current && asRoot && othersCanChange(current.get())) {
            result.refused = reached;
            return result;
        }
    }
    result.folder = std::move(current);
    return result;
}

// write may take only part of the data, so the loop goes on from where it stopped. A result of 0
// counts as a failure, as repeating it might never end.
bool writeAll(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// No content can exceed the largest size_t, so this limit refuses nothing.
std::optional<std::string> readAll(int fd) { return readAtMost(fd, std::numeric_limits<std::size_t>::max()); }

namespace {

// A name for a new file that no one can guess in advance.
std::string temporaryName() {
    unsigned char bytes[8] = {};
    // Without the random source the name is only unusual; O_EXCL still keeps it ours.
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        const unsigned long long mixed = static_cast<unsigned long long>(getpid()) * 0x9e3779b97f4a7c15ull ^
                                         reinterpret_cast<std::uintptr_t>(&mixed) ^ static_cast<unsigned long long>(time(nullptr));
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mixed >> (8 * i));
    }
    static constexpr char kHex[] = "0123456789abcdef";
    // Eight bytes give 16 hex digits, high half first (0xa7 becomes "a7"). makePrivateFolder cuts
    // this prefix off and puts its own in place, so the two must change together.
    std::string name = ".install-";
    for (unsigned char byte : bytes) {
        name += kHex[byte >> 4];
        name += kHex[byte & 15];
    }
    return name;
}

}  // namespace

bool replaceFile(int folder, const std::string &name, mode_t mode, const std::function<bool(int fd)> &write) {
    std::string temporary;
    Fd file;
    // Only a name already taken is worth another try; any other error would come back the same.
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = temporaryName();
        file = Fd(openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file && errno != EEXIST) return false;
    }
    if (!file) return false;
    // The order matters: the content is on the disk before the rename, so a crash cannot leave
    // `name` pointing at a file whose data was never written. The first step that fails skips the
    // rest.
    const bool written = fchmod(file.get(), mode) == 0 && write(file.get()) && fsync(file.get()) == 0;
    // Closed even after a failure, and checked because some filesystems report a write error only
    // here. release() keeps the destructor from closing the same number again.
    const bool closed = close(file.release()) == 0;
    // Both names are in one folder, so the rename is a single step: a reader opens either the old
    // file or the complete new one.
    if (written && closed && renameat(folder, temporary.c_str(), folder, name.c_str()) == 0) return true;
    unlinkat(folder, temporary.c_str(), 0);
    return false;
}

bool replaceFile(int folder, const std::string &name, mode_t mode, const std::string &text) {
    return replaceFile(folder, name, mode, [&](int fd) { return writeAll(fd, text.data(), text.size()); });
}

// Copies from the current position of `from` to its end, so a descriptor already read must be
// rewound first. A read error makes replaceFile drop the temporary file and keep the old one.
bool replaceWithCopy(int folder, const std::string &name, int from, mode_t mode) {
    return replaceFile(folder, name, mode, [from](int fd) {
        char buffer[65536];
        for (;;) {
            const ssize_t got = read(from, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) return true;
            if (!writeAll(fd, buffer, static_cast<std::size_t>(got))) return false;
        }
    });
}

// Empties a folder depth first, then removes it. A name already gone counts as removed, so a
// deletion by someone else meanwhile is no failure.
bool removeTree(int folder, const std::string &name) {
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) return unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
    // Should the folder have been swapped for a link since the check above, O_NOFOLLOW makes this
    // fail instead of emptying the link's target.
    const int listed = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (listed < 0) return false;
    // fdopendir takes over `listed`, and closedir closes it; the duplicate keeps the folder
    // reachable for the deletions that follow.
    Fd inside(fcntl(listed, F_DUPFD_CLOEXEC, 0));
    // The names are collected first, because deleting entries while readdir runs may change what
    // it still returns.
    std::vector<std::string> names;
    if (DIR *entries = fdopendir(listed)) {
        while (const dirent *entry = readdir(entries)) {
            const std::string entryName = entry->d_name;
            if (entryName != "." && entryName != "..") names.push_back(entryName);
        }
        closedir(entries);
    } else {
        close(listed);
        return false;
    }
    bool all = static_cast<bool>(inside);
    // The call stands before `&& all` so that it runs even after a failure: one entry that will
    // not go does not keep the others.
    for (const std::string &entryName : names) all = removeTree(inside.get(), entryName) && all;
    return (all && unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0) || (errno == ENOENT && all);
}

std::optional<PrivateFolder> makePrivateFolder(const std::string &parent, const std::string &prefix) {
    if (!makeFolders(parent)) return std::nullopt;
    const Fd into = openFolder(parent);
    if (!into) return std::nullopt;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = prefix + temporaryName().substr(std::string(".install-").size());
        // mkdirat fails on any existing entry, a link included, so success means the folder is
        // new; a taken name gets another try.
        if (mkdirat(into.get(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        Fd made(openat(into.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        // The owner is checked in case the new folder was exchanged before it was opened, and
        // fchmod restores owner bits that an unusual umask took away.
        if (!made || fstat(made.get(), &info) != 0 || info.st_uid != geteuid() || fchmod(made.get(), 0700) != 0) {
            unlinkat(into.get(), name.c_str(), AT_REMOVEDIR);
            return std::nullopt;
        }
        // Built on the kernel's path of the parent, so links in `parent` do not appear in the
        // result; the test for "/" avoids "//name".
        return PrivateFolder{pathOf(into.get()) + (pathOf(into.get()) == "/" ? "" : "/") + name, std::move(made)};
    }
    return std::nullopt;
}

// Gives an empty string when the link cannot be read, so callers must not take the result for a
// path without thought.
std::string pathOf(int fd) {
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// An O_PATH open neither waits on a pipe nor wakes a device, so any kind of entry can be examined
// this way before it is really opened.
Fd openChecked(int folder, const std::string &name, int flags, bool folderToo) {
    const Fd entry(openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) return Fd();
    return reopenChecked(entry.get(), flags, folderToo);
}

Fd reopenChecked(int entry, int flags, bool folderToo) {
    struct stat info {};
    if (fstat(entry, &info) != 0) return Fd();
    const bool regular = S_ISREG(info.st_mode) && info.st_nlink == 1;
    if (!regular && !(folderToo && S_ISDIR(info.st_mode))) {
        // EMLINK tells a regular file with several names from EINVAL, an entry of the wrong type.
        errno = S_ISREG(info.st_mode) ? EMLINK : EINVAL;
        return Fd();
    }
    // Through the descriptor: whatever is put at the name meanwhile is not what opens.
    const std::string self = "/proc/self/fd/" + std::to_string(entry);
    // The /proc entry is itself a link that has to be followed, so `flags` must not contain
    // O_NOFOLLOW. O_NOCTTY keeps a terminal from becoming the controlling one.
    Fd opened(open(self.c_str(), flags | O_CLOEXEC | O_NOCTTY));
    struct stat again {};
    // Device and inode together identify a file; a mismatch means that something other than the
    // checked entry was opened.
    if (opened && (fstat(opened.get(), &again) != 0 || again.st_ino != info.st_ino || again.st_dev != info.st_dev)) {
        return Fd();
    }
    return opened;
}

std::optional<std::string> readAtMost(int fd, std::size_t limit) {
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return content;
        // Tested before appending, so the content never grows past `limit`: with a limit of 10, a
        // file of 10 bytes is returned and one of 11 is refused, not cut. Reading starts at the
        // descriptor's current position.
        if (content.size() + static_cast<std::size_t>(got) > limit) return std::nullopt;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace installer::safe
