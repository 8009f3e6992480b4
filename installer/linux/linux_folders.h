// The installer's folders on Linux. As root: the system-wide places (fonts fontconfig
// reads under /usr/local/share/fonts, links in /usr/local/share/applications and
// /etc/xdg/autostart, packages under /opt, the registry in /var/lib/install); otherwise
// the user's own (XDG data and config folders, ~/.local/opt). System files go to the
// multiarch library folders under /usr/local for each word size. A root folder given with
// --root puts every one of these paths under it, as a staging install does.
#pragma once

#include <string>

#include "platform/folders.h"

namespace installer {

struct FolderInputs {
    bool asRoot = false;
    std::string home;           // $HOME
    std::string xdgDataHome;    // $XDG_DATA_HOME, empty for the default
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME, empty for the default
    std::string desktopDir;     // the XDG desktop folder, empty for ~/Desktop
    std::string tempDir;        // $TMPDIR, empty for /tmp
    std::string root;           // --root, empty for none
};

InstallFolders linuxFolders(const FolderInputs &inputs);

// The folder as an absolute path with every link resolved and no trailing "/", so that
// paths made from it compare equal to those the system reports; the path as given when
// it cannot be resolved.
std::string canonicalFolder(const std::string &path);

// The inputs of this process: its user, environment and XDG user folders.
FolderInputs currentFolderInputs(const std::string &root);

}  // namespace installer
