// The installer's file operations on Windows, all through the safe calls of safe_files.h:
// names opened themselves and checked on the handle, files written new beside their place
// and moved over it, trees removed without following a link, and deletions put off until
// the next restart with MoveFileEx (the system's pending file renames). Files put in or
// taken from the fonts folder are registered with the system as fonts.
#pragma once

#include "platform/files.h"
#include "windows/font_registration.h"

namespace installer::win {

class WindowsFiles final : public Files {
public:
    explicit WindowsFiles(const std::string &fontsFolder);

    bool fileExists(const std::string &path) override;
    bool folderExists(const std::string &path) override;
    bool createFolder(const std::string &path) override;
    std::string createPrivateFolder(const std::string &parent) override;
    std::unique_ptr<OpenFolder> openFolder(const std::string &path) override;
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

    FontRegistration fonts_;
};

}  // namespace installer::win
