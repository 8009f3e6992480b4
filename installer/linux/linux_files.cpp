#include "linux/linux_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "linux/linux_folders.h"
#include "linux/safe_files.h"

namespace installer {

namespace fs = std::filesystem;

extern "C" char **environ;

bool LinuxFiles::fileExists(const std::string &path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !error && fs::exists(status) && !fs::is_directory(status);
}

bool LinuxFiles::folderExists(const std::string &path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool LinuxFiles::createFolder(const std::string &path) { return safe::makeFolders(path) && folderExists(path); }

std::string LinuxFiles::createPrivateFolder(const std::string &parent) {
    return safe::makePrivateFolder(parent, "install-");
}

namespace {

// Copies the regular file open at `from` to `to`, with the installer's mode for it.
bool copyOpenFile(int from, const std::string &to) {
    struct stat info {};
    if (fstat(from, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const std::optional<safe::Place> place = safe::placeOf(to);
    return place && safe::replaceWithCopy(place->folder.get(), place->name, from, safe::installedMode(info.st_mode));
}

// A link's target resolved as the link's folder sees it; ".." past the top leaves it.
bool targetStaysInside(const std::string &linkPath, const std::string &target) {
    if (target.empty() || target.front() == '/') return false;
    std::vector<std::string> parts;
    auto walk = [&parts](const std::string &path) {
        std::size_t start = 0;
        while (start <= path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            const std::string part = path.substr(start, end - start);
            start = end + 1;
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                if (parts.empty()) return false;
                parts.pop_back();
            } else {
                parts.push_back(part);
            }
        }
        return true;
    };
    const std::size_t slash = linkPath.find_last_of('/');
    return walk(slash == std::string::npos ? std::string() : linkPath.substr(0, slash)) && walk(target);
}

// The names in an open folder, without "." and "..".
std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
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
    std::sort(names.begin(), names.end());
    return names;
}

// The first link inside the tree at `relative` (beneath `top`) that leads out of `top`.
std::optional<std::string> linkLeadingOut(int top, int folder, const std::string &relative) {
    for (const std::string &name : namesIn(folder)) {
        const std::string path = relative + "/" + name;
        struct stat info {};
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            safe::Fd inside(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!inside) continue;  // the copy itself then fails
            if (auto out = linkLeadingOut(top, inside.get(), path)) return out;
        } else if (S_ISLNK(info.st_mode)) {
            const safe::Fd resolved = safe::openBeneath(top, path, O_PATH);
            if (resolved) continue;
            if (safe::leadsOut(errno)) return path;
            // A link to nothing (yet): its text decides.
            char target[4096];
            const ssize_t length = readlinkat(folder, name.c_str(), target, sizeof target);
            if (length <= 0 || !targetStaysInside(path.substr(1), std::string(target, static_cast<std::size_t>(length)))) {
                return path;
            }
        }
    }
    return std::nullopt;
}

struct TreeCopy {
    const std::function<Existing(const std::string &path)> &existing;
    bool cancelled = false;

    // What to do with `name` in `folder` (shown as `shown`): true to write it.
    bool mayWrite(int folder, const std::string &name, const std::string &shown) {
        struct stat info {};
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

    // Copies the folder `name` of `from` into `to`; `shown` is its destination path.
    bool copy(int from, int to, const std::string &name, const std::string &shown) {
        if (mkdirat(to, name.c_str(), 0700) == 0) {
            safe::Fd made(openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!made || fchmod(made.get(), safe::kFolderMode) != 0) return false;
        } else if (errno != EEXIST) {
            return false;
        }
        // An existing destination must be a folder itself, not a link to one elsewhere.
        const safe::Fd target(openat(to, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const safe::Fd source(openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!target || !source) return false;
        for (const std::string &entry : namesIn(source.get())) {
            const std::string path = shown + "/" + entry;
            struct stat info {};
            if (fstatat(source.get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
            if (S_ISDIR(info.st_mode)) {
                if (!copy(source.get(), target.get(), entry, path)) return false;
            } else if (S_ISLNK(info.st_mode)) {
                if (!mayWrite(target.get(), entry, path)) {
                    if (cancelled) return false;
                    continue;
                }
                if (!copyLink(source.get(), target.get(), entry)) return false;
            } else if (S_ISREG(info.st_mode)) {
                if (!mayWrite(target.get(), entry, path)) {
                    if (cancelled) return false;
                    continue;
                }
                const safe::Fd file(openat(source.get(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
                if (!file) return false;
                struct stat opened {};
                if (fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
                if (!safe::replaceWithCopy(target.get(), entry, file.get(), safe::installedMode(opened.st_mode))) {
                    return false;
                }
            }
            // FIFOs, sockets and devices are no files of a package: they are not copied.
        }
        return true;
    }

    // The link as it is (it stays inside the package, so inside the copy too), put in place
    // of whatever is there.
    static bool copyLink(int from, int to, const std::string &name) {
        char target[4096];
        const ssize_t length = readlinkat(from, name.c_str(), target, sizeof target - 1);
        if (length <= 0) return false;
        target[length] = '\0';
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string temporary = ".install-link-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
            if (symlinkat(target, to, temporary.c_str()) != 0) {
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

bool LinuxFiles::copyFile(const std::string &from, const std::string &to) {
    const safe::Fd file(open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    return file && copyOpenFile(file.get(), to);
}

bool LinuxFiles::copyFileBeneath(const std::string &folder, const std::string &entry, const std::string &to) {
    const safe::Fd top = safe::openFolder(folder);
    if (!top) return false;
    const safe::Fd file = safe::openBeneath(top.get(), entry, O_RDONLY | O_NONBLOCK);
    return file && copyOpenFile(file.get(), to);
}

FolderCopy LinuxFiles::copyFolder(const std::string &from, const std::string &intoFolder,
                                  const std::function<Existing(const std::string &path)> &existing) {
    FolderCopy result;
    const std::optional<safe::Place> source = safe::placeOf(from);
    if (!source) return result;
    const safe::Fd top(openat(source->folder.get(), source->name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top) return result;
    // Checked whole before anything is written.
    if (const std::optional<std::string> out = linkLeadingOut(top.get(), top.get(), "")) {
        result.outside = *out;
        return result;
    }
    if (!safe::makeFolders(intoFolder)) return result;
    const safe::Fd into = safe::openFolder(intoFolder);
    if (!into) return result;
    TreeCopy copy{existing};
    result.copied = copy.copy(source->folder.get(), into.get(), source->name, intoFolder + "/" + source->name);
    return result;
}

bool LinuxFiles::staysBeneath(const std::string &folder, const std::string &entry) {
    const safe::Fd top = safe::openFolder(folder);
    if (!top) return true;
    if (safe::openBeneath(top.get(), entry, O_PATH)) return true;
    return !safe::leadsOut(errno);
}

std::string LinuxFiles::resolveBeneath(const std::string &folder, const std::string &entry) {
    const safe::Fd top = safe::openFolder(folder);
    if (!top) return {};
    const safe::Fd resolved = safe::openBeneath(top.get(), entry, O_PATH);
    return resolved ? safe::pathOf(resolved.get()) : std::string();
}

bool LinuxFiles::fileExistsBeneath(const std::string &folder, const std::string &entry) {
    const safe::Fd top = safe::openFolder(folder);
    if (!top) return false;
    const std::optional<safe::Place> place = safe::placeBeneath(top.get(), entry);
    struct stat info {};
    return place && fstatat(place->folder.get(), place->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           !S_ISDIR(info.st_mode);
}

bool LinuxFiles::deleteFileBeneath(const std::string &folder, const std::string &entry) {
    const safe::Fd top = safe::openFolder(folder);
    if (!top) return false;
    const std::optional<safe::Place> place = safe::placeBeneath(top.get(), entry);
    return place && unlinkat(place->folder.get(), place->name.c_str(), 0) == 0;
}

bool LinuxFiles::deleteFile(const std::string &path) {
    const std::optional<safe::Place> place = safe::placeOf(path);
    return place && unlinkat(place->folder.get(), place->name.c_str(), 0) == 0;
}

bool LinuxFiles::deleteFolder(const std::string &path) {
    const std::optional<safe::Place> place = safe::placeOf(path);
    return place && safe::removeTree(place->folder.get(), place->name);
}

bool LinuxFiles::removeEmptyFolder(const std::string &path) { return rmdir(path.c_str()) == 0; }

std::vector<std::string> LinuxFiles::filesUnder(const std::string &folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_directory(error) || it->is_symlink(error)) files.push_back(it->path().string());
    }
    return files;
}

std::vector<std::string> LinuxFiles::foldersUnder(const std::string &folder) {
    // The iterator goes depth first and yields a folder before what is inside it.
    std::vector<std::string> folders;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error)) folders.push_back(it->path().string());
    }
    return folders;
}

void LinuxFiles::deleteAtRestart(const std::string &path) { queue_.add(path); }

namespace {

// Runs a system tool found on the PATH to its end, when it is there; its output is of no
// use here.
void runQuietly(std::vector<std::string> command) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (std::string &argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

void LinuxFiles::fontsChanged(const std::string &fontsFolder) {
    if (!staged_) runQuietly({"fc-cache", fontsFolder});
}

// The loader finds the libraries of /usr/local/lib/<triplet> through its cache.
void LinuxFiles::librariesChanged() {
    if (!staged_) runQuietly({"ldconfig"});
}

bool LinuxFiles::writeText(const std::string &path, const std::string &text) {
    const std::optional<safe::Place> place = safe::placeOf(path);
    return place && safe::replaceFile(place->folder.get(), place->name, 0644, text);
}

std::string LinuxFiles::canonical(const std::string &path) { return canonicalFolder(path); }

}  // namespace installer
