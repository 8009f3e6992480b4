// Copies out of a folder the installer opened: one file to a path, or the whole tree into
// a folder. What is written gets the installer's own modes (safe_files.h), never the
// package's; a link of the package is copied as a link, and only when it stays inside.
#pragma once

#include <functional>
#include <string>

#include "linux/held_folders.h"
#include "platform/open_folder.h"

namespace installer {

// Copies the regular file open at `from` to `to`, replacing an existing one; into a held
// folder through its descriptor.
bool copyOpenFile(int from, const std::string &to, const HeldFolders *held = nullptr);

// Copies the folder open at `source` into `intoFolder` (made when missing) as `name`. A
// link inside that leads out of `source` stops the copy before anything is written.
FolderCopy copyTree(int source, const std::string &name, const std::string &intoFolder,
                    const std::function<Existing(const std::string &path)> &existing);

}  // namespace installer
