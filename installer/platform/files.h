// The file operations the installer asks of the host: copies, deletions now, and deletions
// put off until the next restart for what cannot go now (a file in use, an undeletable one).
// A name the package's script gives (`entry`, a host path beginning with the separator) is
// always resolved beneath its folder: links inside it are followed, but never out of it.
// Every file written is written whole to a new file beside it and put in its place, so a
// link planted at its name is replaced, not followed, and a failed write leaves the old
// file as it was.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace installer {

// What the copy of a folder does with a file that is at the destination already.
enum class Existing { Replace, Keep, Cancel };

struct FolderCopy {
    bool copied = false;
    // The package's entry (a path inside it) that leads out of it, when that stopped the copy.
    std::string outside;
};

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
    // Copies the file `entry` beneath `folder` to `to`, replacing an existing one.
    virtual bool copyFileBeneath(const std::string &folder, const std::string &entry, const std::string &to) = 0;
    // Copies the folder `from` with everything in it into `intoFolder` (made when missing).
    // `existing` decides for each file that is there already. A link inside `from` that
    // leads out of it stops the copy before anything is written.
    virtual FolderCopy copyFolder(const std::string &from, const std::string &intoFolder,
                                  const std::function<Existing(const std::string &path)> &existing) = 0;
    // False when `entry`, links resolved, leads out of `folder`.
    virtual bool staysBeneath(const std::string &folder, const std::string &entry) = 0;
    // The path `entry` beneath `folder` resolves to, links resolved; empty when it leads out
    // or is not there.
    virtual std::string resolveBeneath(const std::string &folder, const std::string &entry) = 0;
    virtual bool fileExistsBeneath(const std::string &folder, const std::string &entry) = 0;
    virtual bool deleteFileBeneath(const std::string &folder, const std::string &entry) = 0;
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
