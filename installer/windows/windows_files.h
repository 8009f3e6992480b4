// The installer's file operations on Windows, all through the safe calls of safe_files.h:
// names opened themselves and checked on the handle, files written new beside their place
// and moved over it, trees removed without following a link, and deletions put off until
// the next restart with MoveFileEx (the system's pending file renames). Files put in or
// taken from the fonts folder are registered with the system as fonts. The removal's
// private folder and the copy of the installer in it are made and written through held
// handles and stay held (no one renames or replaces them) until they are deleted.
#pragma once

#include <optional>

#include "platform/files.h"
#include "windows/font_registration.h"
#include "windows/safe_files.h"

namespace installer::win {

class WindowsFiles final : public Files {
public:
    // The running program's own file is opened here, at the start, to know it later by
    // its identity. `fallbackTemp` is where the removal's private folder goes when the
    // folder asked for is one that others can change.
    WindowsFiles(const std::string &fontsFolder, const std::string &fallbackTemp);

    bool fileExists(const std::string &path) override;
    bool folderExists(const std::string &path) override;
    bool createFolder(const std::string &path) override;
    std::string createPrivateFolder(const std::string &parent) override;
    std::unique_ptr<OpenFolder> openFolder(const std::string &path) override;
    std::unique_ptr<OpenFolder> openProgramFolder(const std::string &programPath) override;
    std::string folderOthersCanChange(const std::string &path) override;
    bool copyFile(const std::string &from, const std::string &to) override;
    bool deleteFile(const std::string &path) override;
    bool deleteFolder(const std::string &path) override;
    bool removeEmptyFolder(const std::string &path) override;
    std::vector<std::string> filesUnder(const std::string &folder) override;
    std::vector<std::string> foldersUnder(const std::string &folder) override;
    void deleteAtRestart(const std::string &path) override;
    void fontsChanged(const std::string &fontsFolder) override;
    void librariesChanged() override;
    bool writeText(const std::string &path, const std::string &text) override;
    std::string canonical(const std::string &path) override;

private:
    bool copyOpen(void *from, const std::wstring &to);
    // The copy of the installer into the held private folder: made new beneath its handle.
    bool copyIntoPrivateFolder(HANDLE from, const std::wstring &name);
    // Lets go of the private folder and its copy when `path` is one of them.
    void letGoOfPrivate(const std::wstring &path);

    FontRegistration fonts_;
    std::wstring fallbackTemp_;
    std::optional<FileIdentity> program_;
    struct PrivateFolder {
        Handle folder;
        std::wstring path;
        Handle copy;  // the copy of the installer, held against writes and renames
        std::wstring copyPath;
    } private_;
};

}  // namespace installer::win
