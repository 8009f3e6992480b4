// The printer application's PAPPL system: where it listens, where it keeps its state,
// spool and log, from the `server` sub-command's -o options.
#pragma once

#include <pappl/pappl.h>

namespace mtxapp {

pappl_system_t *createSystem(int numOptions, cups_option_t *options, void *context);

void printUsage(void *context);

}  // namespace mtxapp
