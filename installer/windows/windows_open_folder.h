// A folder the run opened once and holds open (safe_files.h): every name of the script is
// opened through the path the system resolved for it and checked, on the opened handle,
// to stay inside; a reparse point is never followed out.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/open_folder.h"
#include "windows/safe_files.h"

namespace installer::win {

class WindowsOpenFolder final : public OpenFolder {
public:
    // `copy` writes a file open for reading to a path (the files port's copy, which also
    // registers what lands in the fonts folder).
    WindowsOpenFolder(std::string path, std::function<bool(HANDLE from, const std::wstring &to)> copy);

    const std::string &path() const override { return path_; }
    bool staysInside(const std::string &entry) override;
    std::string resolve(const std::string &entry) override;
    bool fileExists(const std::string &entry) override;
    bool deleteFile(const std::string &entry) override;
    bool writeFile(const std::string &entry, const std::string &text) override;
    bool copyFile(const std::string &entry, const std::string &to) override;
    FolderCopy copyInto(const std::string &intoFolder,
                        const std::function<Existing(const std::string &path)> &existing) override;

private:
    // The folder that holds the entry's last name, opened through the folder and held, with
    // the path the system resolved for it; nothing when it leads out or is not there.
    struct Place {
        Handle folder;
        std::wstring path;  // folder path, resolved
        std::wstring name;
    };
    std::optional<Place> place(const std::string &entry);

    std::string path_;
    Handle held_;
    std::wstring resolved_;  // the held folder's path as the system resolved it
    std::function<bool(HANDLE from, const std::wstring &to)> copy_;
};

}  // namespace installer::win
