// Programs on Linux: an elevated start runs the program directly when we are root and
// through pkexec otherwise (no pkexec, or a declined authentication, is a failed start);
// the running programs come from /proc.
#pragma once

#include <set>

#include "linux/held_folders.h"
#include "platform/programs.h"

namespace installer {

class LinuxPrograms final : public Programs {
public:
    // A program in one of the `held` folders starts through the folder's descriptor.
    explicit LinuxPrograms(const HeldFolders *held = nullptr) : held_(held) {}
    std::optional<long> start(const std::string &program, const std::vector<std::string> &arguments,
                              const std::string &workFolder, bool elevated) override;
    bool wait(long handle) override;
    std::optional<int> exitCode(long handle) override;
    std::vector<std::string> runningPrograms() override;
    std::string ownProgramPath() override;

private:
    const HeldFolders *held_;
    std::set<long> throughPkexec_;
};

// The program behind /proc/PID/exe of a process, without the mark of a deleted file.
std::string programOf(const std::string &procEntry);

}  // namespace installer
