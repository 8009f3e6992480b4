// Varaset --uninstall: takes out what the installation put in, the queue first (CUPS
// drops its copy of the PPD with it), then the filter, the PPD and the udev rule, and has
// udev read its rules again. A part that is not there counts as removed, so a removal
// run twice, or after a partial installation, ends well. Without the CUPS scheduler
// nothing is removed: the queue would outlive its driver.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "linux/linux_driver_platform.h"

namespace varaset {

// Removes it all and returns one line for each part removed (empty when nothing was
// installed); raises InstallError with the user's text at the first part that stays.
std::vector<std::string> uninstallDriver(const LinuxDriverPlatform &platform);

// The removal for the command line: the removed parts and the outcome to `out`, a
// failure after "Erro na Remoção: " to `err`. Returns the exit status: 0, or 1.
int uninstallUnattended(const LinuxDriverPlatform &platform, std::FILE *out, std::FILE *err);

}  // namespace varaset
