// The installation itself, without a window: the checks of the package and the system
// tools, then the port, the driver and the queue, strictly in this order. The first
// failure stops it with the user's text; nothing an earlier step did is undone.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/driver_platform.h"

namespace varaset {

// A failed check or step; what() is the text the error dialog shows (UTF-8).
class InstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises InstallError, or StartError (exec_cmd.h) for a program that cannot be started.
void installDriver(const DriverPlatform &platform);

// The text shown once the installation succeeded.
std::string successText();

// `text` with its CR LF line ends as LF, for a terminal.
std::string withLineFeeds(const std::string &text);

// The installation without a window, for scripts: the terms count as accepted, the
// success text goes to `out` and a failure, after "Erro na Instalação: ", to `err`, with
// LF line ends. Returns the exit status: 0, or 1 for a failure.
int installUnattended(const DriverPlatform &platform, std::FILE *out, std::FILE *err);

}  // namespace varaset
