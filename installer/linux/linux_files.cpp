/*
 * Carries out file operations given by path, reporting failure through the return value. Private
 * folders are the state that ties the methods together: createPrivateFolder stores the open folder
 * in held_, deletions look there first through deletionPlace, and removeHeld drops the entry
 * again. Copies are handed held_ for their destination. The open folders returned here keep a
 * pointer to held_, so they must be destroyed before this object.
 */
#include "linux/linux_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "linux/folder_copy.h"
#include "linux/linux_folders.h"
#include "linux/linux_open_folder.h"
#include "linux/safe_files.h"

namespace installer {

namespace fs = std::filesystem;

extern "C" char **environ;

// Follows links, so a link whose target is gone counts as absent, while a FIFO or a device counts
// as a file.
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
    // Another user who can change the folder it goes in could put theirs in its place.
    if (!folderOthersCanChange(parent).empty()) return {};
    std::optional<safe::PrivateFolder> made = safe::makePrivateFolder(parent, "install-");
    if (!made) return {};
    // The key is this exact string. A caller has to pass the returned path back unchanged, since
    // another spelling of it, say with a trailing slash, finds no entry.
    held_.hold(made->path, std::move(made->folder));
    return made->path;
}

std::unique_ptr<OpenFolder> LinuxFiles::openFolder(const std::string &path) {
    return std::make_unique<LinuxOpenFolder>(path, &held_);
}

std::unique_ptr<OpenFolder> LinuxFiles::openProgramFolder(const std::string &programPath) {
    const std::size_t slash = programPath.find_last_of('/');
    // "/opt/app/setup" splits into "/opt/app" and "setup", "/setup" into "/" and "setup", and a
    // bare "setup" is looked for in ".".
    const std::string folder =
        slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : programPath.substr(0, slash);
    const std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    safe::Fd opened = safe::openFolder(folder);
    // The program's own name in it must be the running program, not a copy or a link.
    struct stat entry {};
    struct stat running {};
    // Device and inode together identify a file. The entry is read without following a link, so a
    // link to the program has its own inode and fails, while /proc/self/exe is followed to the
    // program being run.
    if (!opened || name.empty() || fstatat(opened.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        stat("/proc/self/exe", &running) != 0 || entry.st_dev != running.st_dev || entry.st_ino != running.st_ino) {
        opened = safe::Fd();
    }
    // After a mismatch the caller still gets an object, not null, but one with no folder open.
    return std::make_unique<LinuxOpenFolder>(folder, std::move(opened), &held_);
}

// An empty answer means no objection. For a user other than root it is given without looking at
// the path.
std::string LinuxFiles::folderOthersCanChange(const std::string &path) {
    if (geteuid() != 0) return {};
    return safe::folderOthersCanChange(path).value_or("");
}

bool LinuxFiles::copyFile(const std::string &from, const std::string &to) {
    const safe::Fd file = safe::openChecked(AT_FDCWD, from, O_RDONLY | O_NONBLOCK);
    return file && copyOpenFile(file.get(), to, &held_);
}

std::optional<safe::Place> LinuxFiles::deletionPlace(const std::string &path) const {
    // Only the immediate parent is looked up: with "/tmp/x" held, "/tmp/x/a" is found here, but
    // "/tmp/x/sub/a" and "/tmp/x" itself go on to recordedPlace.
    if (std::optional<safe::Place> held = held_.placeIn(path)) return held;
    return safe::recordedPlace(path);
}

// Callers check first that `path` is held, so `folder` is a valid descriptor. It still belongs to
// held_, which is why the comparison has to come before the release.
bool LinuxFiles::removeHeld(const std::string &path, bool whole) {
    const int folder = held_.find(path);
    const std::optional<safe::Place> place = deletionPlace(path);
    struct stat heldInfo {};
    struct stat there {};
    // The name must still be the held folder: what was put in its place is not removed.
    const bool same = place && fstat(folder, &heldInfo) == 0 &&
                      fstatat(place->folder.get(), place->name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                      there.st_dev == heldInfo.st_dev && there.st_ino == heldInfo.st_ino;
    bool removed = false;
    if (same) {
        // Without `whole`, AT_REMOVEDIR makes the kernel refuse a folder that still has something
        // in it.
        removed = whole ? safe::removeTree(place->folder.get(), place->name)
                        : unlinkat(place->folder.get(), place->name.c_str(), AT_REMOVEDIR) == 0;
    }
    // A folder that is still in place but could not be removed, for example because it is not
    // empty, stays held so that a later attempt can succeed. If the name no longer leads to it,
    // the entry is dropped and the result is false.
    if (removed || !same) held_.release(path);
    return removed;
}

bool LinuxFiles::deleteFile(const std::string &path) {
    const std::optional<safe::Place> place = deletionPlace(path);
    // Flag 0 removes a link itself, never its target, and fails on a folder.
    return place && unlinkat(place->folder.get(), place->name.c_str(), 0) == 0;
}

bool LinuxFiles::deleteFolder(const std::string &path) {
    if (held_.find(path) >= 0) return removeHeld(path, true);
    const std::optional<safe::Place> place = deletionPlace(path);
    return place && safe::removeTree(place->folder.get(), place->name);
}

bool LinuxFiles::removeEmptyFolder(const std::string &path) {
    if (held_.find(path) >= 0) return removeHeld(path, false);
    const std::optional<safe::Place> place = deletionPlace(path);
    return place && unlinkat(place->folder.get(), place->name.c_str(), AT_REMOVEDIR) == 0;
}

std::vector<std::string> LinuxFiles::filesUnder(const std::string &folder) {
    std::vector<std::string> files;
    std::error_code error;
    // Only a failure to open or advance the iterator ends the walk, and the names gathered until
    // then are returned. An error from the tests in the body is overwritten by increment, so a
    // broken link is listed and the walk goes on.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // A link to a folder is listed as a file: the iterator does not descend into it, and it
        // has to be unlinked like one.
        if (!it->is_directory(error) || it->is_symlink(error)) files.push_back(it->path().string());
    }
    return files;
}

std::vector<std::string> LinuxFiles::foldersUnder(const std::string &folder) {
    // The iterator goes depth first and yields a folder before what is inside it.
    std::vector<std::string> folders;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // The opposite of the test in filesUnder, so an entry falls into one list or the other.
        // The starting folder is in neither.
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
    // argv points into the strings of `command`, which therefore must stay unchanged until the
    // spawn has returned.
    for (std::string &argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // Waiting reaps the child, and a wait interrupted by a signal is taken up again. The exit
        // status is not used.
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
