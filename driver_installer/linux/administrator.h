// The installation changes the system, so it runs as root. Started by a user (from the
// menu entry), the program runs itself again through pkexec, whose password dialog names
// it from the polkit policy its package brings; when pkexec is missing, or the
// authorisation is refused or dismissed, the user is told that it needs the administrator
// before any step runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varaset {

// What the user is told when the program cannot become root.
extern const char *const kNeedsAdministrator;

// Runs `program` with `arguments` through the pkexec found on PATH and waits for it.
// Returns its exit code, or nothing when there is no pkexec or the administrator's
// authorisation was not given.
std::optional<int> runAsAdministrator(const std::string &program, const std::vector<std::string> &arguments);

}  // namespace varaset
