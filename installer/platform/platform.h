// Everything the installer's engine asks of the host, in one place.
#pragma once

#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/links.h"
#include "platform/programs.h"
#include "platform/registry.h"
#include "platform/system_info.h"

namespace installer {

struct Platform {
    Registry &registry;
    Files &files;
    Links &links;
    Programs &programs;
    SystemInfo &system;
    InstallFolders folders;
    char separator;             // between the names of a path
    std::string programName;    // the installer's own file name
    std::string selfCopyFolder; // where a removal makes the private folder it copies the installer to
};

}  // namespace installer
