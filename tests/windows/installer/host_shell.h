// What the Windows backend's tests need of the host around Wine: Unix commands run from
// the test (Wine starts Unix programs too) to lay out what Windows programs cannot make
// under Wine: links of the host's file system, second names of a file, pipes, devices,
// folders of another owner or that everyone can write to, names Wine cannot map.
#pragma once

#include <string>

namespace installer_test {

// The Unix path of a Windows path of the prefix.
std::string unixPath(const std::wstring &windowsPath);
// `text` quoted for the shell.
std::string quotedForShell(const std::string &text);
// Runs `command` with /bin/sh (stopping at its first failing step) and waits for its end;
// true when it succeeded.
bool runOnHost(const std::string &command);

}  // namespace installer_test
