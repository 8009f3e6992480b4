// The installation on Windows with the system's own tools, all under the Windows folder:
// - port: the script host runs the package's port script for LPT1:;
// - driver: the driver store tool adds (and on 64-bit Windows installs) the package's INF;
// - queue: the library runner calls the printer user interface library's PrintUIEntry,
//   which adds the printer "Vorn Printer MTX-R410" on LPT1: with the INF's model.
// A 32-bit build reaches the 64-bit tools of a 64-bit Windows through "Sysnative".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/driver_platform.h"

namespace varaset {

struct WindowsLayout {
    std::string windowsFolder;  // WinDir, without a separator at the end
    std::string driverFolder;   // the "Driver" folder beside the program, likewise
    // Whether the program runs under the 32-bit layer of a 64-bit Windows (IsWin64).
    std::function<bool()> isWin64;
    // Whether the program itself is a 64-bit program (then it runs on 64-bit Windows).
    bool program64 = sizeof(void *) == 8;
};

class WindowsDriverPlatform final : public DriverPlatform {
public:
    static constexpr const char *kInfName = "RCP80EN.inf";
    static constexpr const char *kPortScriptName = "prnport.vbs";
    static constexpr const char *kPort = "LPT1:";
    static constexpr const char *kPrinterName = "Vorn Printer MTX-R410";
    static constexpr const char *kModel = "80mm Series Printer";

    explicit WindowsDriverPlatform(WindowsLayout layout);

    std::string systemName() const override { return "Windows"; }
    bool isFile(const std::string &path) const override;
    bool isProgram(const std::string &path) const override;
    std::vector<std::string> driverFiles() const override { return {InfPath()}; }
    SystemTool driverTool() const override { return {GetPnPUtilPath(), "pnputil.exe"}; }
    std::vector<SystemTool> portTools() const override { return {{GetCScriptPath(), "cscript.exe"}}; }
    std::vector<std::string> portFiles() const override { return {PrnPortPath()}; }
    std::string portName() const override { return "LPT1"; }
    std::vector<ToolRun> portRuns() const override;
    std::vector<ToolRun> driverRuns() const override;
    std::vector<ToolRun> queueRuns() const override;

    std::string InfPath() const;
    std::string PrnPortPath() const;
    // WinDir\Sysnative\pnputil.exe when that file exists, else WinDir\System32\pnputil.exe.
    std::string GetPnPUtilPath() const;
    // WinDir\System32\cscript.exe when that file exists, else empty.
    std::string GetCScriptPath() const;
    // WinDir\Sysnative\rundll32.exe under the 32-bit layer, else WinDir\System32\rundll32.exe.
    std::string RunDllPath() const;

private:
    std::string windowsPath(const char *relative) const;

    WindowsLayout layout_;
    // The library runner's path, chosen before the port is made: a failing 64-bit test
    // stops the installation before anything runs.
    mutable std::optional<std::string> runDllPath_;
};

}  // namespace varaset
