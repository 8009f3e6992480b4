// The installer's two windows, described once: the main window (the detected system and
// the progress bar) and the uninstall report (its lines and the OK button). The Qt and the
// Win32 front ends both build from this.
#pragma once

#include "../desktop/window_description.h"

namespace installer::windows {

namespace look = desktop::description;

// The label is sized to its text when it is set; this is its size before.
inline constexpr look::Control kInstallControls[] = {
    {look::ControlKind::ProgressBar, "ProgressBar1", 101, nullptr, {7, 152, 266, 23}},
    {look::ControlKind::Label, "L_Sys", 102, "", {13, 66, 250, 22}, {"Segoe UI", 16, true, false}, &look::kBlack},
};

inline constexpr look::Window kInstallWindow{"TF_Install", "F_Install", "Instalação VORN V2.5", 279, 184, nullptr,
                                             kInstallControls};

inline constexpr look::Control kUninstallControls[] = {
    {look::ControlKind::Memo, "Memo1", 201, nullptr, {8, 8, 360, 161}},
    {look::ControlKind::Button, "B_OK", 1, "OK", {150, 181, 75, 25}},
};

inline constexpr look::Window kUninstallWindow{"TF_Uninstall", "F_Uninstall", "***Relatório de desinstalação***", 375,
                                               217, nullptr, kUninstallControls};

}  // namespace installer::windows
