// The parts of a host path that the run and the actions both take: its last name, and the
// folder that holds it. A host name may hold a backslash: only `separator` splits.
#pragma once

#include <string>

namespace installer {

inline std::string hostName(const std::string &path, char separator) {
    return path.substr(path.find_last_of(separator) + 1);
}

// Empty for a path without a separator.
inline std::string parentFolder(const std::string &path, char separator) {
    const std::size_t last = path.find_last_of(separator);
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

}  // namespace installer
