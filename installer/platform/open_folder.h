// A folder the run opened once, to work beneath: the package's, or the installed one. A
// name the package's script gives (`entry`, a host path beginning with the separator) is
// resolved beneath it: links inside it are followed, but never out of it. The folder stays
// the one that was opened, whatever is put at its path afterwards. A folder that could not
// be opened holds nothing, and nothing in it leads out.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace installer {

// What the copy of a folder does with a file that is at the destination already.
enum class Existing { Replace, Keep, Cancel };

class OpenFolder;

struct FolderCopy {
    bool copied = false;
    // The copy at the destination, opened when it was made (the installed folder, worked
    // beneath afterwards whatever is put at its path); may be null.
    std::unique_ptr<OpenFolder> folder;
    // The package's entry (a path inside it) that leads out of it, when that stopped the copy.
    std::string outside;
    // The folder of the destination that other users can change (or an installed folder
    // that is there already and not the installer's alone), when that stopped the copy.
    std::string refused;
    // Names of the package that the host cannot copy (a name its file system cannot hold),
    // when that stopped the copy: a copy that left them out would be short.
    std::vector<std::string> notCopied;
};

class OpenFolder {
public:
    virtual ~OpenFolder() = default;
    // The path it was opened by.
    virtual const std::string &path() const = 0;
    // False when `entry`, links resolved, leads out of the folder.
    virtual bool staysInside(const std::string &entry) = 0;
    // The path `entry` resolves to, links resolved; empty when it leads out or is not there.
    virtual std::string resolve(const std::string &entry) = 0;
    // The text of the regular file `entry`, never out of the folder and no link at the name
    // itself; nothing when it is no regular file, has a second name (a hard link), or is
    // longer than `limit` bytes.
    virtual std::optional<std::string> readText(const std::string &entry, std::size_t limit) = 0;
    // A file (or a link) at `entry`; folders are not files.
    virtual bool fileExists(const std::string &entry) = 0;
    virtual bool deleteFile(const std::string &entry) = 0;
    // Writes the text file `entry` whole; false when it cannot (the old file then stays as
    // it was).
    virtual bool writeFile(const std::string &entry, const std::string &text) = 0;
    // Copies the file `entry` to `to`, replacing an existing one.
    virtual bool copyFile(const std::string &entry, const std::string &to) = 0;
    // Copies the folder with everything in it into `intoFolder` (made when missing), under
    // its own name. `existing` decides for each file that is there already. A link inside
    // that leads out of the folder stops the copy before anything is written.
    virtual FolderCopy copyInto(const std::string &intoFolder,
                                const std::function<Existing(const std::string &path)> &existing) = 0;
};

}  // namespace installer
