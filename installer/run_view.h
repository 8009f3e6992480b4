// What the run shows the user: the main window (progress, detected system, busy pointer),
// messages, the folder chooser and the uninstall report. A window shows them; the
// unattended run prints them.
#pragma once

#include <string>
#include <vector>

namespace installer {

class RunView {
public:
    virtual ~RunView() = default;
    // The progress bar at `percent` (0 to 100) and the window title `title`.
    virtual void showProgress(int percent, const std::string &title) = 0;
    virtual void showSystem(const std::string &text) = 0;
    virtual void setBusy(bool busy) = 0;
    // A simple message; CR LF breaks its lines. Returns when the user has read it.
    virtual void showMessage(const std::string &text) = 0;
    // A folder the user picks, starting at `start`; empty when cancelled.
    virtual std::string chooseFolder(const std::string &start) = 0;
    // The uninstall report; returns when the user has closed it.
    virtual void showReport(const std::vector<std::string> &lines) = 0;
};

}  // namespace installer
