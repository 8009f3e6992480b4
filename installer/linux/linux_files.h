// The installer's file operations on Linux, all through the root-safe calls of
// safe_files.h; the folders the run works beneath are LinuxOpenFolder descriptors. Copies
// give installed files the installer's own modes (0755 programs, 0644 other files, 0755
// folders), whatever modes the package carries. A file Linux refuses to delete
// (permissions, a read-only mount, an immutable file) is what a file in use is elsewhere:
// its deletion is put off until the next restart, in the restart queue.
#pragma once

#include <optional>

#include "linux/held_folders.h"
#include "linux/restart_queue.h"
#include "platform/files.h"

namespace installer {

class LinuxFiles final : public Files {
public:
    // With `staged` (a --root run), the system's font list and library cache are left alone.
    LinuxFiles(RestartQueue &queue, bool staged) : queue_(queue), staged_(staged) {}

    // The private folders made, kept open: programs in them start through them.
    const HeldFolders &held() const { return held_; }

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
    // Where a deletion acts: in a held folder through it; as root, only a path reached
    // without a link through folders no other user can change.
    std::optional<safe::Place> deletionPlace(const std::string &path) const;
    // The held private folder `path` itself removed (`whole`, or once empty) and let go.
    bool removeHeld(const std::string &path, bool whole);

    RestartQueue &queue_;
    bool staged_;
    HeldFolders held_;
};

}  // namespace installer
