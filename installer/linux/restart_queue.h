// Deletions put off until the next restart, kept in order in the registry store so that
// they survive the restart; the installer started with --restart-deletions (by its
// systemd unit, once at boot) carries them out.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

namespace installer {

inline constexpr const char *kRestartDeletionsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Install\\DeleteAtRestart";

class RestartQueue {
public:
    explicit RestartQueue(Registry &registry) : registry_(registry) {}

    // Adds a file, or a folder to remove once empty, at the end of the queue.
    bool add(const std::string &path);
    // The queued paths, in order.
    std::vector<std::string> paths();
    // Deletes every queued path in order and empties the queue (a deletion that fails
    // again is dropped, as a restart drops it); returns the paths that could not go.
    std::vector<std::string> carryOut();

private:
    Registry &registry_;
};

}  // namespace installer
