// What one run of the installer knows and decides, shared by its routines.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace installer {

// A step that fails raises this with the text the run's handler shows.
class InstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program ends at once with this exit code and shows nothing more.
struct EndProgram {
    int exitCode = 0;
};

enum class Mode { Install, Uninstall };

struct RunState {
    Mode _MODE = Mode::Install;
    std::string PACOTE;                // the package name
    bool HASPENDING = false;           // a deletion was put off until the next restart
    int RESPONSE = 0;                  // the last answer to a question
    std::vector<std::string> report;   // the uninstall report's lines
};

}  // namespace installer
