// The file operations the installer asks of the host: copies, deletions now, and deletions
// put off until the next restart for what cannot go now (a file in use, an undeletable one).
#pragma once

#include <string>
#include <vector>

namespace installer {

class Files {
public:
    virtual ~Files() = default;
    // A file (or a link to one); folders are not files.
    virtual bool fileExists(const std::string &path) = 0;
    virtual bool folderExists(const std::string &path) = 0;
    // With its parents; true when the folder is there afterwards.
    virtual bool createFolder(const std::string &path) = 0;
    // A folder only this user can use, refused when it exists in any other form; for the
    // removal's copy of the installer.
    virtual bool createPrivateFolder(const std::string &path) = 0;
    // Copies one file, replacing an existing one.
    virtual bool copyFile(const std::string &from, const std::string &to) = 0;
    // Copies the folder `from` with everything in it into `intoFolder` (made when missing),
    // replacing files that are there already.
    virtual bool copyFolder(const std::string &from, const std::string &intoFolder) = 0;
    virtual bool deleteFile(const std::string &path) = 0;
    // The folder with everything in it.
    virtual bool deleteFolder(const std::string &path) = 0;
    virtual bool removeEmptyFolder(const std::string &path) = 0;
    // Every file under the folder, at all depths.
    virtual std::vector<std::string> filesUnder(const std::string &folder) = 0;
    // Every folder under the folder, at all depths, each before the folders inside it.
    virtual std::vector<std::string> foldersUnder(const std::string &folder) = 0;
    // Deletes the file, or the folder once empty, at the next restart of the computer.
    virtual void deleteAtRestart(const std::string &path) = 0;
    // Tells the system's font list that the fonts folder changed.
    virtual void fontsChanged(const std::string &fontsFolder) = 0;
    // Tells the system's library loader that the system files' folders changed.
    virtual void librariesChanged() = 0;
    // Writes a text file whole; false when it cannot.
    virtual bool writeText(const std::string &path, const std::string &text) = 0;
};

}  // namespace installer
