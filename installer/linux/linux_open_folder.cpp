/*
 * Works on the entries of one folder through its descriptor, so what happens to the folder's path
 * later does not matter. Methods that act on a name take its parent folder and last part from
 * placeBeneath, and those that need the entry itself open it with openBeneath. When the folder
 * could not be opened, they report failure or nothing, except staysInside, which answers true.
 * held_ is borrowed and must outlive this object.
 */
#include "linux/linux_open_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "linux/folder_copy.h"

namespace installer {

// `path` is copied here, not moved, because openFolder reads it in the same argument list and the
// order of evaluation is not fixed.
LinuxOpenFolder::LinuxOpenFolder(std::string path, HeldFolders *held)
    : LinuxOpenFolder(path, safe::openFolder(path), held) {}

LinuxOpenFolder::LinuxOpenFolder(std::string path, safe::Fd folder, HeldFolders *held)
    : path_(std::move(path)), folder_(std::move(folder)), held_(held) {
    // Only the descriptor's number is lent; folder_ remains its owner.
    if (held_ != nullptr && folder_) held_->opened(path_, folder_.get());
}

LinuxOpenFolder::~LinuxOpenFolder() {
    // This runs before folder_ is destroyed, so the number is withdrawn while it still means this
    // folder. It is passed along with the path because the same path may be open more than once.
    if (held_ != nullptr && folder_) held_->closed(path_, folder_.get());
}

bool LinuxOpenFolder::staysInside(const std::string &entry) {
    if (!folder_) return true;
    const safe::Fd resolved = safe::openBeneath(folder_.get(), entry, O_PATH);
    // A name that merely does not exist is not a way out, so the answer is true unless errno says
    // the path led outside.
    if (!resolved) return !safe::leadsOut(errno);
    // A second name of a file is a way out as well: it may be any file of the file system.
    struct stat info {};
    // The link count is tested for regular files only, since folders commonly have more than one
    // link. A file with two names gives false.
    return fstat(resolved.get(), &info) == 0 && !(S_ISREG(info.st_mode) && info.st_nlink > 1);
}

std::optional<std::string> LinuxOpenFolder::readText(const std::string &entry, std::size_t limit) {
    if (!folder_) return std::nullopt;
    const std::optional<safe::Place> place = safe::placeBeneath(folder_.get(), entry);
    if (!place) return std::nullopt;
    const safe::Fd file = safe::openChecked(place->folder.get(), place->name, O_RDONLY | O_NONBLOCK);
    struct stat info {};
    if (!file || fstat(file.get(), &info) != 0 || static_cast<std::size_t>(info.st_size) > limit) return std::nullopt;
    // Run as root, a script another user can change is theirs: no script of the package.
    if (geteuid() == 0 && ((info.st_uid != 0 && info.st_uid != geteuid()) || safe::othersCanChange(file.get()))) {
        return std::nullopt;
    }
    // The limit applies again while reading, because the file may have grown since its size was
    // checked.
    return safe::readAtMost(file.get(), limit);
}

std::string LinuxOpenFolder::resolve(const std::string &entry) {
    if (!folder_) return {};
    const safe::Fd resolved = safe::openBeneath(folder_.get(), entry, O_PATH);
    return resolved ? safe::pathOf(resolved.get()) : std::string();
}

bool LinuxOpenFolder::fileExists(const std::string &entry) {
    if (!folder_) return false;
    const std::optional<safe::Place> place = safe::placeBeneath(folder_.get(), entry);
    struct stat info {};
    // The entry itself is examined, so a link counts as a file even when its target is missing or
    // is a folder.
    return place && fstatat(place->folder.get(), place->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           !S_ISDIR(info.st_mode);
}

bool LinuxOpenFolder::deleteFile(const std::string &entry) {
    if (!folder_) return false;
    const std::optional<safe::Place> place = safe::placeBeneath(folder_.get(), entry);
    return place && unlinkat(place->folder.get(), place->name.c_str(), 0) == 0;
}

bool LinuxOpenFolder::writeFile(const std::string &entry, const std::string &text) {
    if (!folder_) return false;
    const std::optional<safe::Place> place = safe::placeBeneath(folder_.get(), entry);
    return place && safe::replaceFile(place->folder.get(), place->name, 0644, text);
}

bool LinuxOpenFolder::copyFile(const std::string &entry, const std::string &to) {
    if (!folder_) return false;
    const std::optional<safe::Place> place = safe::placeBeneath(folder_.get(), entry);
    if (!place) return false;
    // A link to a file inside is followed (beneath the folder); the file itself is checked.
    const safe::Fd resolved = safe::openBeneath(place->folder.get(), place->name, O_PATH);
    if (!resolved) return false;
    // The O_PATH descriptor pins the file without opening it for reading; reopening through it
    // reads that same file even if the name has changed since.
    const safe::Fd file = safe::reopenChecked(resolved.get(), O_RDONLY | O_NONBLOCK);
    return file && copyOpenFile(file.get(), to, held_);
}

FolderCopy LinuxOpenFolder::copyInto(const std::string &intoFolder,
                                     const std::function<Existing(const std::string &path)> &existing) {
    std::string trimmed = path_;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // "/media/pkg/" gives "pkg". For "/" the name comes out empty, and like "." and ".." it is
    // refused, as it cannot name the copy.
    const std::string name = trimmed.substr(trimmed.find_last_of('/') + 1);
    if (!folder_ || name.empty() || name == "." || name == ".." || name == "/") return {};
    return copyTree(folder_.get(), name, intoFolder, existing);
}

}  // namespace installer
