#include "linux/folder_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <cerrno>
#include <optional>
#include <vector>

#include "linux/linux_open_folder.h"
#include "linux/safe_files.h"

namespace installer {

bool copyOpenFile(int from, const std::string &to, const HeldFolders *held) {
    struct stat info {};
    if (fstat(from, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) return false;
    std::optional<safe::Place> place = held != nullptr ? held->placeIn(to) : std::nullopt;
    if (!place) place = safe::placeOf(to);
    return place && safe::replaceWithCopy(place->folder.get(), place->name, from, safe::installedMode(info.st_mode));
}

namespace {

// A link's text resolved as text from the link's own folder, within the tree open at
// `top`: ".." past the top leaves it, and so does ".." back out of a component that is a
// link itself, since where that ".." leads depends on the other link's text, which may be
// read at another time (the copy writes each link's text as checked). A name that is not
// there (yet) counts as a folder: its text decides.
bool textStaysInside(int top, const std::string &linkPath, const std::string &text) {
    if (text.empty() || text.front() == '/') return false;
    struct Part {
        std::string name;
        bool link;
    };
    std::vector<Part> parts;
    auto here = [&parts] {
        std::string path = ".";
        for (const Part &part : parts) path += "/" + part.name;
        return path;
    };
    auto walk = [&](const std::string &path, bool resolving) {
        std::size_t start = 0;
        while (start <= path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            const std::string part = path.substr(start, end - start);
            start = end + 1;
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                if (parts.empty() || parts.back().link) return false;
                parts.pop_back();
                continue;
            }
            bool link = false;
            if (resolving) {
                const safe::Fd folder = safe::openBeneath(top, here(), O_PATH | O_DIRECTORY);
                struct stat info {};
                link = folder && fstatat(folder.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
            }
            parts.push_back({part, link});
        }
        return true;
    };
    const std::size_t slash = linkPath.find_last_of('/');
    return walk(slash == std::string::npos ? std::string() : linkPath.substr(0, slash), false) && walk(text, true);
}

// The names in an open folder, without "." and "..".
std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    // A second descriptor is opened because closedir closes the one given to fdopendir; the caller
    // goes on using `folder` afterwards.
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return names;
    DIR *entries = fdopendir(listed);
    if (entries == nullptr) {
        close(listed);
        return names;
    }
    while (const dirent *entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(entries);
    // readdir gives no useful order; sorting makes the first link reported and the order of the
    // caller's questions the same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

// Deeper than this a package's tree is refused: no package needs it, and every level
// holds a descriptor.
constexpr int kMaxDepth = 128;

// Run as root, whether another user can change the entry `name` of `folder` (`info`, no
// link followed): it is theirs, or they may write to it. A sticky folder inside a package
// counts as well: others could add a file to it after the check.
bool othersCanChangeEntry(int folder, const std::string &name, const struct stat &info) {
    if (info.st_uid != 0 && info.st_uid != geteuid()) return true;
    // A link's own mode means nothing; what it names is checked as an entry of its own.
    if (S_ISLNK(info.st_mode)) return false;
    if (S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0) return true;
    const safe::Fd entry(openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return !entry || safe::othersCanChange(entry.get());
}

// The tree checked whole before anything is written: the first link that leads out of
// `top` or file with a second name, and the text of each link as it was checked (the copy
// writes that text, never one read again). Run as root, also the first entry another user
// can change: what the run copies or starts from the package after the check would be
// theirs.
struct TreeCheck {
    int top;
    std::map<std::string, std::string> links;
    bool tooDeep = false;
    std::optional<std::string> changeable;

    std::optional<std::string> firstWayOut(int folder, const std::string &relative, int depth) {
        if (depth > kMaxDepth) {
            tooDeep = true;
            return std::nullopt;
        }
        for (const std::string &name : namesIn(folder)) {
            const std::string path = relative + "/" + name;
            struct stat info {};
            if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (geteuid() == 0 && othersCanChangeEntry(folder, name, info)) {
                changeable = path;
                return std::nullopt;
            }
            if (S_ISDIR(info.st_mode)) {
                safe::Fd inside(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!inside) continue;  // the copy itself then fails
                if (auto out = firstWayOut(inside.get(), path, depth + 1)) return out;
                if (tooDeep || changeable) return std::nullopt;
            } else if (S_ISREG(info.st_mode) && info.st_nlink > 1) {
                return path;
            } else if (S_ISLNK(info.st_mode)) {
                char target[4096];
                const ssize_t length = readlinkat(folder, name.c_str(), target, sizeof target);
                if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) return path;
                const std::string text(target, static_cast<std::size_t>(length));
                // The text read once, resolved beneath the top from the link's own folder by
                // the kernel and as text.
                if (text.front() == '/') return path;
                const safe::Fd resolved = safe::openBeneath(top, relative + "/" + text, O_PATH);
                if (!resolved && safe::leadsOut(errno)) return path;
                if (!textStaysInside(top, path.substr(1), text)) return path;
                links[path] = text;
            }
        }
        return std::nullopt;
    }
};

struct TreeCopy {
    const std::function<Existing(const std::string &path)> &existing;
    const std::map<std::string, std::string> &links;
    bool cancelled = false;

    // What to do with `name` in `folder` (shown as `shown`): true to write it.
    bool mayWrite(int folder, const std::string &name, const std::string &shown) {
        struct stat info {};
        // The name itself is examined, so a link already there counts as existing even when its
        // target is missing.
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return true;
        switch (existing(shown)) {
        case Existing::Replace:
            return true;
        case Existing::Keep:
            return false;
        case Existing::Cancel:
            cancelled = true;
            return false;
        }
        return false;
    }

    // Copies the open folder `source` (at `relative` in the package) into `to` as `name`;
    // `shown` is its destination path.
    bool copy(int source, int to, const std::string &name, const std::string &relative, const std::string &shown,
              int depth) {
        if (depth > kMaxDepth) return false;
        const safe::Fd target = folderAt(to, name);
        return target && copyContents(source, target.get(), relative, shown, depth);
    }

    // The folder `name` in `to`, made (mode set) when missing, opened; an existing one must
    // be a folder itself, not a link to one elsewhere.
    static safe::Fd folderAt(int to, const std::string &name) {
        if (mkdirat(to, name.c_str(), 0700) == 0) {
            safe::Fd made(openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!made || fchmod(made.get(), safe::kFolderMode) != 0) return safe::Fd();
        } else if (errno != EEXIST) {
            return safe::Fd();
        }
        return safe::Fd(openat(to, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }

    // What the open folder `source` holds, into the open folder `target`.
    bool copyContents(int source, int target, const std::string &relative, const std::string &shown, int depth) {
        for (const std::string &entry : namesIn(source)) {
            const std::string path = shown + "/" + entry;
            const std::string inPackage = relative + "/" + entry;
            struct stat info {};
            if (fstatat(source, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
            if (S_ISDIR(info.st_mode)) {
                const safe::Fd inside(openat(source, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!inside || !copy(inside.get(), target, entry, inPackage, path, depth + 1)) return false;
            } else if (S_ISLNK(info.st_mode)) {
                // Only a link that was checked, with the text that was checked.
                const auto checked = links.find(inPackage);
                if (checked == links.end()) return false;
                if (!mayWrite(target, entry, path)) {
                    if (cancelled) return false;
                    continue;
                }
                if (!copyLink(checked->second, target, entry)) return false;
            } else if (S_ISREG(info.st_mode)) {
                if (!mayWrite(target, entry, path)) {
                    if (cancelled) return false;
                    continue;
                }
                // Its type checked before it is opened for reading: no FIFO holds the run.
                const safe::Fd file = safe::openChecked(source, entry, O_RDONLY | O_NONBLOCK);
                if (!file) return false;
                struct stat opened {};
                if (fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
                if (!safe::replaceWithCopy(target, entry, file.get(), safe::installedMode(opened.st_mode))) {
                    return false;
                }
            }
            // FIFOs, sockets and devices are no files of a package: they are not copied.
        }
        return true;
    }

    // The link as it is (it stays inside the package, so inside the copy too), put in place
    // of whatever is there.
    static bool copyLink(const std::string &target, int to, const std::string &name) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string temporary = ".install-link-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
            if (symlinkat(target.c_str(), to, temporary.c_str()) != 0) {
                if (errno == EEXIST) continue;
                return false;
            }
            if (renameat(to, temporary.c_str(), to, name.c_str()) == 0) return true;
            unlinkat(to, temporary.c_str(), 0);
            return false;
        }
        return false;
    }
};

}  // namespace

FolderCopy copyTree(int source, const std::string &name, const std::string &intoFolder,
                    const std::function<Existing(const std::string &path)> &existing) {
    FolderCopy result;
    // Checked whole before anything is written.
    TreeCheck check{source, {}, false, std::nullopt};
    if (const std::optional<std::string> out = check.firstWayOut(source, "", 0)) {
        result.outside = *out;
        return result;
    }
    if (check.tooDeep) return result;
    if (check.changeable) {
        result.refused = safe::pathOf(source) + *check.changeable;
        return result;
    }
    const bool asRoot = geteuid() == 0;
    // As root, a base folder another user can change could be swapped under the copy.
    if (asRoot) {
        if (const std::optional<std::string> changeable = safe::folderOthersCanChange(intoFolder)) {
            result.refused = *changeable;
            return result;
        }
    }
    // Its missing parts made beneath the folders above, none reached through another
    // user's link or folder put in their place after the check.
    safe::MadeFolder base = safe::openMadeFolders(intoFolder);
    if (!base.refused.empty()) {
        result.refused = base.refused;
        return result;
    }
    const safe::Fd into = std::move(base.folder);
    if (!into) return result;
    // The installed folder is made new; one there already is used only when it is the
    // administrator's alone, with nothing in it another user put there.
    if (asRoot && mkdirat(into.get(), name.c_str(), 0700) == 0) {
        const safe::Fd made(openat(into.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!made || fchmod(made.get(), safe::kFolderMode) != 0) return result;
    } else if (asRoot) {
        const safe::Fd there(errno == EEXIST ? openat(into.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1);
        struct stat info {};
        if (!there || fstat(there.get(), &info) != 0 || info.st_uid != 0 || (info.st_mode & 022) != 0 ||
            safe::othersCanChange(there.get())) {
            result.refused = intoFolder + "/" + name;
            return result;
        }
    }
    // Opened once: the copy and every later step work in this folder, whatever is put at
    // its path meanwhile.
    safe::Fd installed = TreeCopy::folderAt(into.get(), name);
    if (!installed) return result;
    TreeCopy copy{existing, check.links};
    std::string path = intoFolder + "/" + name;
    result.copied = copy.copyContents(source, installed.get(), "", path, 0);
    // Registered and linked by the path it was typed as while that is the folder copied to,
    // else by the path the kernel knows it by.
    struct stat typed {};
    struct stat made {};
    if (stat(path.c_str(), &typed) != 0 || fstat(installed.get(), &made) != 0 || typed.st_dev != made.st_dev ||
        typed.st_ino != made.st_ino) {
        path = safe::pathOf(installed.get());
    }
    if (result.copied) result.folder = std::make_unique<LinuxOpenFolder>(path, std::move(installed));
    return result;
}

}  // namespace installer
