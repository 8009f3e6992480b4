/*
 * Works on entries of one folder through the descriptor opened in the constructor. Entry names are
 * resolved beneath it by safe::openBeneath, or by safe::placeBeneath where the name itself is to
 * be tested, removed or replaced. Copies are handed on to copyOpenFile and copyTree.
 */
#include "linux/linux_open_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "linux/folder_copy.h"

namespace installer {

// `path_` must stay declared before `folder_`, which is opened from it after the parameter has
// been moved away. A failed open is not reported here; the methods that use the descriptor test it
// first.
LinuxOpenFolder::LinuxOpenFolder(std::string path) : path_(std::move(path)), folder_(safe::openFolder(path_)) {}

bool LinuxOpenFolder::staysInside(const std::string &entry) {
    if (!folder_) return true;
    if (safe::openBeneath(folder_.get(), entry, O_PATH)) return true;
    // Only a failure that means leading out counts as outside; an entry that is merely missing
    // stays inside.
    return !safe::leadsOut(errno);
}

std::string LinuxOpenFolder::resolve(const std::string &entry) {
    if (!folder_) return {};
    // O_PATH locates the entry without opening its contents, so no read permission on it is
    // needed.
    const safe::Fd resolved = safe::openBeneath(folder_.get(), entry, O_PATH);
    return resolved ? safe::pathOf(resolved.get()) : std::string();
}

bool LinuxOpenFolder::fileExists(const std::string &entry) {
    if (!folder_) return false;
    const std::optional<safe::Place> place = safe::placeBeneath(folder_.get(), entry);
    struct stat info {};
    // A link counts as a file here whatever it points to, even nothing, unlike in
    // LinuxFiles::fileExists.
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
    const safe::Fd file = safe::openBeneath(folder_.get(), entry, O_RDONLY | O_NONBLOCK);
    return file && copyOpenFile(file.get(), to);
}

FolderCopy LinuxOpenFolder::copyInto(const std::string &intoFolder,
                                     const std::function<Existing(const std::string &path)> &existing) {
    std::string trimmed = path_;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // The copy is named after the last part of the path: "/media/pkg/" gives "pkg". For "/" the
    // name is empty, and the check below returns before anything is copied.
    const std::string name = trimmed.substr(trimmed.find_last_of('/') + 1);
    if (!folder_ || name.empty() || name == "." || name == ".." || name == "/") return {};
    return copyTree(folder_.get(), name, intoFolder, existing);
}

}  // namespace installer
