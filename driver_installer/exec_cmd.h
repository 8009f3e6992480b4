// Starts a program and waits for it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace varaset {

// A program that could not be started; what() is the user's text.
class StartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs AExe with the arguments AParams (each passed as it stands, no shell) and returns its
// exit code; on Linux a program ended by a signal gives -1, on Windows the arguments are
// quoted into the program's command line (windows/command_line.h). A program that cannot
// be started raises StartError.
std::int32_t ExecCmd(const std::string &AExe, const std::vector<std::string> &AParams);

}  // namespace varaset
