// The installer's platform on Windows, whole: the registry, files, shell links, programs,
// the version detection and the folders.
#pragma once

#include "platform/platform.h"
#include "windows/shell_links.h"
#include "windows/windows_files.h"
#include "windows/windows_programs.h"
#include "windows/windows_registry.h"
#include "windows/windows_system.h"

namespace installer::win {

class WindowsPlatform {
public:
    WindowsPlatform();

    Platform &platform() { return platform_; }

private:
    InstallFolders folders_;
    WindowsRegistry registry_;
    WindowsFiles files_;
    ShellLinks links_;
    WindowsPrograms programs_;
    WindowsSystem system_;
    Platform platform_;
};

}  // namespace installer::win
