// A folder opened once as a descriptor, every name of the script resolved beneath it
// (safe_files.h): a folder that is moved away and replaced at its path afterwards is not
// the one the installer works in.
#pragma once

#include <string>

#include "linux/held_folders.h"
#include "linux/safe_files.h"
#include "platform/open_folder.h"

namespace installer {

class LinuxOpenFolder final : public OpenFolder {
public:
    // `held`: the private folders a copy may go into through their descriptors; the folder
    // is known to it while it is open, for the programs started in it.
    explicit LinuxOpenFolder(std::string path, HeldFolders *held = nullptr);
    // The folder already open as `folder` (nothing held when it is not open).
    LinuxOpenFolder(std::string path, safe::Fd folder, HeldFolders *held = nullptr);
    ~LinuxOpenFolder() override;
    LinuxOpenFolder(const LinuxOpenFolder &) = delete;
    LinuxOpenFolder &operator=(const LinuxOpenFolder &) = delete;

    const std::string &path() const override { return path_; }
    bool staysInside(const std::string &entry) override;
    std::string resolve(const std::string &entry) override;
    std::optional<std::string> readText(const std::string &entry, std::size_t limit) override;
    bool fileExists(const std::string &entry) override;
    bool deleteFile(const std::string &entry) override;
    bool writeFile(const std::string &entry, const std::string &text) override;
    bool copyFile(const std::string &entry, const std::string &to) override;
    FolderCopy copyInto(const std::string &intoFolder,
                        const std::function<Existing(const std::string &path)> &existing) override;

private:
    std::string path_;
    safe::Fd folder_;
    HeldFolders *held_;
};

}  // namespace installer
