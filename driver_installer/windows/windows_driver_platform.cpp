#include "windows/windows_driver_platform.h"

#include <windows.h>

#include "win32/window_kit.h"

namespace varaset {

WindowsDriverPlatform::WindowsDriverPlatform(WindowsLayout layout) : layout_(std::move(layout)) {}

bool WindowsDriverPlatform::isFile(const std::string &path) const {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(desktop::win32::widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool WindowsDriverPlatform::isProgram(const std::string &path) const { return isFile(path); }

// Without a Windows folder there is no tool: a path from the root of the current drive
// would name a file anyone may have put there.
std::string WindowsDriverPlatform::windowsPath(const char *relative) const {
    return layout_.windowsFolder.empty() ? std::string() : layout_.windowsFolder + relative;
}

std::string WindowsDriverPlatform::InfPath() const { return layout_.driverFolder + "\\" + kInfName; }

std::string WindowsDriverPlatform::PrnPortPath() const { return layout_.driverFolder + "\\" + kPortScriptName; }

std::string WindowsDriverPlatform::GetPnPUtilPath() const {
    const std::string native = windowsPath("\\Sysnative\\pnputil.exe");
    return isFile(native) ? native : windowsPath("\\System32\\pnputil.exe");
}

std::string WindowsDriverPlatform::GetCScriptPath() const {
    const std::string path = windowsPath("\\System32\\cscript.exe");
    return isFile(path) ? path : std::string();
}

std::string WindowsDriverPlatform::RunDllPath() const {
    return windowsPath(layout_.isWin64() ? "\\Sysnative\\rundll32.exe" : "\\System32\\rundll32.exe");
}

std::vector<ToolRun> WindowsDriverPlatform::portRuns() const {
    runDllPath_ = RunDllPath();
    return {{GetCScriptPath(), {"//nologo", PrnPortPath(), "-a", "-r", kPort}}};
}

std::vector<ToolRun> WindowsDriverPlatform::driverRuns() const {
    // A 64-bit program runs only on 64-bit Windows, where the driver store tool's current
    // form also installs the driver on the printers it fits.
    if (layout_.isWin64() || layout_.program64) return {{GetPnPUtilPath(), {"/add-driver", InfPath(), "/install"}}};
    return {{GetPnPUtilPath(), {"-a", InfPath()}}};
}

std::vector<ToolRun> WindowsDriverPlatform::queueRuns() const {
    if (!runDllPath_) runDllPath_ = RunDllPath();
    return {{*runDllPath_,
             {"printui.dll,PrintUIEntry", "/if", "/b", kPrinterName, "/r", kPort, "/m", kModel, "/f", InfPath()}}};
}

}  // namespace varaset
