// The few file calls of the trace log and the script reader, per host: the script read
// whole without blocking on anything but a regular file, the log appended to without
// following a link planted at its name, and rewritten whole through a new file.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace installer {

// The content of the regular file at `path`; nothing when it is missing, unreadable or no
// regular file.
std::optional<std::string> readRegularFile(const std::string &path);

// Appends `entry` to the log at `path`, after `header` when this call creates the file;
// the file's size afterwards, or -1 with errno set.
long long appendToLog(const std::string &path, const std::string &header, const std::string &entry);

// The whole log at `path`, read as appendToLog writes it (its own regular file, no link
// followed); nothing when it cannot be.
std::optional<std::string> readLog(const std::string &path);

// Puts `text` in place of the log at `path` through a new file of a name no one can
// guess; false (the log as it was) when it cannot.
bool replaceLog(const std::string &path, const std::string &text);

// The local time now.
std::tm localNow();

}  // namespace installer
