// Where a test writes its scratch files: the test program's private /tmp on Linux; on
// Windows its private temporary folder, which is its current folder (Wine would take
// "/tmp" for the host's own).
#pragma once

#include <string>

namespace ostrel::test {

inline std::string scratchPath(const char *name) {
#ifdef _WIN32
    return name;
#else
    return std::string("/tmp/") + name;
#endif
}

}  // namespace ostrel::test
