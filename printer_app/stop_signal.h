// Whether the server has been told to stop (SIGTERM or SIGINT). PAPPL 1.3.1 waits for the
// job that prints to end before it stops, and tells nobody meanwhile
// (papplSystemIsShutdown stays false): a job waiting for paper would keep the server up
// until systemd kills it. The program takes the place of signal(), which PAPPL installs
// its handlers with, and notes the signal before PAPPL's handler sees it.
#pragma once

namespace mtxapp {

bool serverStopping();

}  // namespace mtxapp
