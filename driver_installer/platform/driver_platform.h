// What the installation flow needs from the system it installs on: the package files to
// check, the system tools to find, and the programs each step runs. The flow knows no
// system; the Linux side lives in linux/, the Windows side in windows/.
#pragma once

#include <string>
#include <vector>

namespace varaset {

// One program started by a step: the program's path and its arguments, each passed to it
// as it stands (no shell, no splitting).
struct ToolRun {
    std::string program;
    std::vector<std::string> arguments;
};

// A system tool the installation needs: its path (empty when the system has none) and
// the name the "not found" text gives.
struct SystemTool {
    std::string path;
    std::string name;
};

class DriverPlatform {
public:
    virtual ~DriverPlatform() = default;

    // The system's name in the "not found" texts.
    virtual std::string systemName() const = 0;
    // Whether `path` names a regular file, and one the system can start as a program.
    virtual bool isFile(const std::string &path) const = 0;
    virtual bool isProgram(const std::string &path) const = 0;
    // The driver package's files, each of which must exist before anything runs.
    virtual std::vector<std::string> driverFiles() const = 0;
    // The tool that puts the driver in place.
    virtual SystemTool driverTool() const = 0;
    // The tools and the files that the port step needs (none for some connections).
    virtual std::vector<SystemTool> portTools() const = 0;
    virtual std::vector<std::string> portFiles() const = 0;
    // The port's name in the port step's failure text.
    virtual std::string portName() const = 0;
    // Why the system's print service cannot take a queue now (it is not running), in the
    // user's words with how to start it; empty when it can. Asked with the checks, before
    // any step runs, so that a stopped service leaves nothing half installed.
    virtual std::string printServiceProblem() const { return {}; }

    // The programs of each step, in order; a step fails at its first program that ends
    // with a code the step does not accept. The queue's programs may ask the system
    // (the printer's address, whether a default printer exists) and raise an error with
    // the user's text when it cannot be known.
    virtual std::vector<ToolRun> portRuns() const = 0;
    virtual std::vector<ToolRun> driverRuns() const = 0;
    virtual std::vector<ToolRun> queueRuns() const = 0;
};

}  // namespace varaset
