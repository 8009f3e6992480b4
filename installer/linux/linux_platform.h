// The installer's platform on Linux, whole: the folders of this user (under --root when
// given), the registry store, files with the restart queue, desktop entries, programs.
#pragma once

#include <memory>
#include <string>

#include "linux/desktop_links.h"
#include "linux/linux_files.h"
#include "linux/linux_folders.h"
#include "linux/linux_programs.h"
#include "linux/linux_system.h"
#include "linux/restart_queue.h"
#include "linux/sqlite_registry.h"
#include "platform/platform.h"

namespace installer {

class LinuxPlatform {
public:
    explicit LinuxPlatform(const std::string &root);
    explicit LinuxPlatform(const FolderInputs &inputs);

    Platform &platform() { return platform_; }
    RestartQueue &restartQueue() { return queue_; }

private:
    InstallFolders folders_;
    SqliteRegistry registry_;
    RestartQueue queue_;
    LinuxFiles files_;
    DesktopLinks links_;
    LinuxPrograms programs_;
    LinuxSystem system_;
    Platform platform_;
};

}  // namespace installer
