#include "windows/windows_platform.h"

#include "windows/windows_folders.h"

namespace installer::win {

namespace {

std::string fileNameOf(const std::string &path) { return path.substr(path.find_last_of('\\') + 1); }

}  // namespace

// The removal's copy goes to a new private folder in the temporary folder.
WindowsPlatform::WindowsPlatform()
    : folders_(windowsFolders()), files_(folders_.fonts, folders_.windows + "\\Temp"),
      platform_{registry_, files_, links_, programs_, system_, folders_, '\\', fileNameOf(programs_.ownProgramPath()),
                folders_.temp} {}

}  // namespace installer::win
