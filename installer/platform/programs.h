// Starting programs, and the programs that run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace installer {

class Programs {
public:
    virtual ~Programs() = default;
    // Starts `program` with `arguments` in `workFolder`; `elevated` asks for the
    // administrator's rights. A handle to wait on, or nothing when it could not start.
    virtual std::optional<long> start(const std::string &program, const std::vector<std::string> &arguments,
                                      const std::string &workFolder, bool elevated) = 0;
    // Waits until the program has ended; false when its start turns out refused after all
    // (the elevation was declined).
    virtual bool wait(long handle) = 0;
    // Waits until the program has ended: its exit code (128 + the signal's number when a
    // signal ended it), or nothing when it cannot be waited for or its start was refused.
    virtual std::optional<int> exitCode(long handle) = 0;
    // The full program path of every process this user may see.
    virtual std::vector<std::string> runningPrograms() = 0;
    // The full path of this program.
    virtual std::string ownProgramPath() = 0;
};

}  // namespace installer
