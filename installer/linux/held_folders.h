// The private folders the run made (the removal's copy of the installer goes into one),
// each kept open from its making to its removal: the copy is written, started and deleted
// through the descriptor, whatever is put at the folder's path meanwhile. And the folders
// the run opened to work beneath (the package's, the installed one), while they are open:
// a program of theirs starts in the folder that was opened, and is found beneath it.
#pragma once

#include <fcntl.h>

#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "linux/safe_files.h"

namespace installer {

class HeldFolders {
public:
    void hold(const std::string &path, safe::Fd folder) { folders_[path] = std::move(folder); }
    // The descriptor of the held folder `path`, or -1.
    int find(const std::string &path) const {
        const auto held = folders_.find(path);
        return held == folders_.end() ? -1 : held->second.get();
    }
    void release(const std::string &path) { folders_.erase(path); }

    // The folder and name of `path` when its folder is held.
    std::optional<safe::Place> placeIn(const std::string &path) const {
        const std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || slash + 1 >= path.size()) return std::nullopt;
        const int folder = find(path.substr(0, slash));
        if (folder < 0) return std::nullopt;
        safe::Fd copy(fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (!copy) return std::nullopt;
        return safe::Place{std::move(copy), path.substr(slash + 1)};
    }

    // A folder open as `fd` (owned by the caller) at `path`, until it is let go.
    void opened(const std::string &path, int fd) { opened_.emplace(path, fd); }
    void closed(const std::string &path, int fd) {
        for (auto [at, end] = opened_.equal_range(path); at != end; ++at) {
            if (at->second == fd) {
                opened_.erase(at);
                return;
            }
        }
    }
    // The descriptor of the folder open at `path` the latest, or -1.
    int openAt(const std::string &path) const {
        const auto [first, end] = opened_.equal_range(path);
        return first == end ? -1 : std::prev(end)->second;
    }

private:
    std::map<std::string, safe::Fd> folders_;
    std::multimap<std::string, int> opened_;
};

}  // namespace installer
