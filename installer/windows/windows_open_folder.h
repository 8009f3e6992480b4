// A folder the run opened once and holds open (safe_files.h): every name of the script is
// opened beneath the held handle itself, never by a path someone could change meanwhile,
// and checked, on the opened handle, to stay inside (by the folder's identity, not its
// name); a reparse point is never followed out.
#pragma once

#include <cstddef>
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
    // A folder the run holds already (opened with FILE_LIST_DIRECTORY, FILE_TRAVERSE,
    // FILE_READ_ATTRIBUTES and READ_CONTROL).
    WindowsOpenFolder(std::string path, Handle held, std::function<bool(HANDLE from, const std::wstring &to)> copy);

    // Keeps the folder only when its entry `name` is the file `program` (the running
    // program), reached at that name itself; otherwise it holds nothing from now on.
    void keepOnlyWithProgram(const std::wstring &name, const FileIdentity &program);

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
    // The folder that holds the entry's last name, opened beneath the held folder and held,
    // with the path the system resolved for it; nothing when it leads out or is not there.
    struct Place {
        Handle folder;
        std::wstring path;  // folder path, resolved
        std::wstring name;
    };
    std::optional<Place> place(const std::string &entry);
    // `entry` opened beneath the held folder (links inside it followed), only when it stays
    // inside; `leftOut` is set when it led out.
    Handle openEntry(const std::wstring &relative, DWORD access, bool *leftOut = nullptr);
    // The held folder's path as the system resolves it now.
    std::wstring here() const { return finalPath(held_.get()); }
    // True while the folder at that path is still the held one. Windows renames no folder
    // held this way; Wine lets a program of the host rename it, and then resolves names
    // beneath the handle by its old path: whatever was put there is refused.
    bool inPlace() const;

    std::string path_;
    Handle held_;
    FileIdentity identity_;
    std::function<bool(HANDLE from, const std::wstring &to)> copy_;
};

}  // namespace installer::win
