// The state file (printers, settings) written whole or not at all: PAPPL writes it
// in place, so a crash, SIGKILL or full disk in the middle would leave it cut short and
// every printer gone at the next start.
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace mtxapp {

// Saves `system`'s state to a new file beside `path`, syncs it and renames it over
// `path`. On any failure the old file stays as it was, the new one is removed, and the
// failure is logged.
bool saveStateFile(pappl_system_t *system, const std::string &path);

}  // namespace mtxapp
