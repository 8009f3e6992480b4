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

// A name of the package or a path as a message shows it: each control character as "\xHH"
// (a name may hold line breaks or terminal escapes), and past `limit` bytes cut, with
// "..." after it.
inline std::string printable(const std::string &name, std::size_t limit = 512) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    for (std::size_t i = 0; i < name.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        } else {
            shown += name[i];
        }
    }
    if (name.size() > limit) shown += "...";
    return shown;
}

}  // namespace installer
