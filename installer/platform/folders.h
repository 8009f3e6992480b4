// The folders the installer puts things in, as the host names them.
#pragma once

#include <string>

namespace installer {

struct InstallFolders {
    std::string fonts;           // font files
    std::string desktop;         // the user's desktop (links)
    std::string startup;         // programs started at log-in (links)
    std::string commonPrograms;  // the applications menu of all users (links, a folder per package)
    std::string programFiles;    // where the base folder is proposed
    std::string system;          // system files of the 32-bit word size
    std::string system64;        // system files of the native 64-bit word size
    std::string windows;         // the system's own folder
    std::string temp;            // the temporary folder (the removal's self-copy)
    std::string registryStore;   // the file the registry is kept in
};

// A script path ("\sys\port.dll", backslashes) as a path of the host.
std::string hostPath(const std::string &scriptPath);

}  // namespace installer
