#include "linux/linux_platform.h"

#include <filesystem>

#include "linux/linux_folders.h"

namespace installer {

LinuxPlatform::LinuxPlatform(const std::string &root) : LinuxPlatform(currentFolderInputs(root)) {}

// The removal's copy goes to a new private folder in the temporary folder.
LinuxPlatform::LinuxPlatform(const FolderInputs &inputs)
    : folders_(linuxFolders(inputs)), registry_(folders_.registryStore), queue_(registry_),
      files_(queue_, !inputs.root.empty()), programs_(&files_.held()),
      platform_{registry_, files_, links_, programs_, system_, folders_, '/',
                std::filesystem::path(programs_.ownProgramPath()).filename().string(),
                canonicalFolder(folders_.temp)} {}

}  // namespace installer
