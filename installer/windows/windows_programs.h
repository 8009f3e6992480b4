// Programs started through the shell (ShellExecuteEx, the "runas" verb when elevated, which
// shows the system's consent prompt), waited for on their process handle; the running
// programs from a Tool Help snapshot with each one's full path where the system tells it.
#pragma once

#include <string>
#include <vector>

#include "platform/programs.h"

namespace installer::win {

// The command line text for `arguments`, each one in double quotes (an empty one as an
// empty quoted argument), quotes and the backslashes before them escaped as the C
// library's reader expects.
std::wstring parameterText(const std::vector<std::string> &arguments);

class WindowsPrograms final : public Programs {
public:
    std::optional<long> start(const std::string &program, const std::vector<std::string> &arguments,
                              const std::string &workFolder, bool elevated) override;
    bool wait(long handle) override;
    std::optional<int> exitCode(long handle) override;
    std::vector<std::string> runningPrograms() override;
    std::string ownProgramPath() override;
};

}  // namespace installer::win
