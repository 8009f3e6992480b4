// The file operations the installer asks of the host: copies, deletions now, and deletions
// put off until the next restart for what cannot go now (a file in use, an undeletable one).
// A name the package's script gives is resolved beneath its folder, opened once
// (open_folder.h).
// Every file written is written whole to a new file beside it and put in its place, so a
// link planted at its name is replaced, not followed, and a failed write leaves the old
// file as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/open_folder.h"

namespace installer {

class Files {
public:
    virtual ~Files() = default;
    // A file (or a link to one); folders are not files.
    virtual bool fileExists(const std::string &path) = 0;
    virtual bool folderExists(const std::string &path) = 0;
    // With its parents, each made with the installer's folder mode; true when the folder is
    // there afterwards.
    virtual bool createFolder(const std::string &path) = 0;
    // A new folder only this user can use, inside `parent`, with a name no one can guess;
    // its path, or empty when it cannot be made. For the removal's copy of the installer.
    virtual std::string createPrivateFolder(const std::string &parent) = 0;
    // Copies one file, replacing an existing one.
    virtual bool copyFile(const std::string &from, const std::string &to) = 0;
    // The folder at `path` (links in the path followed: the run named it), opened to work
    // beneath; never null, one that cannot be opened holds nothing.
    virtual std::unique_ptr<OpenFolder> openFolder(const std::string &path) = 0;
    // The folder that holds the running program `programPath`, opened the same way, once
    // and first: only when the entry of the program's name in it is the running program
    // itself. Never null; one that fails that check, or cannot be opened, holds nothing.
    virtual std::unique_ptr<OpenFolder> openProgramFolder(const std::string &programPath) = 0;
    // Run by the administrator: the first of `path` and the folders above it that another
    // user can change (put something else at a name in it), so that what the run reads
    // from it or writes to it could be swapped; empty when there is none, or when the run
    // is not the administrator's.
    virtual std::string folderOthersCanChange(const std::string &path) = 0;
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
    // Writes a text file whole; false when it cannot (the old file then stays as it was).
    virtual bool writeText(const std::string &path, const std::string &text) = 0;
    // The absolute path with every link resolved and no trailing separator; for a path not
    // (yet) there, its existing part resolved and the rest as given.
    virtual std::string canonical(const std::string &path) = 0;
};

}  // namespace installer
