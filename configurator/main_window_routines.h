// The main window's handlers as plain routines, shared by the Qt and the Win32 windows:
// the connection monitor's tick and the settings buttons. A window only forwards its
// events here and shows what the routines decide through MainWindowView.
#pragma once

#include <string>

#include "clock.h"
#include "config_functions.h"
#include "printer_presence.h"
#include "window_description.h"

namespace configurator {

// What the routines need of the main window.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;
    // Label1's text (UTF-8) and colour.
    virtual void showStatus(const std::string &text, description::Rgb colour) = 0;
    // GB_Geral and everything in it.
    virtual void setSettingsEnabled(bool enabled) = 0;
    virtual bool settingsEnabled() const = 0;
    virtual void setFactoryDefaultsEnabled(bool enabled) = 0;
    // Handles the window messages that are waiting.
    virtual void processPendingMessages() = 0;
};

class MainWindowRoutines {
public:
    MainWindowRoutines(ConfigFunctions &functions, desktop::Clock &clock, PrinterPresence &presence,
                       MainWindowView &view)
        : functions_(functions), clock_(clock), presence_(presence), view_(view) {}

    // True while the monitor counts the printer present and opened.
    bool FConnected = false;
    // True when a factory-default run has ended and its test page is due.
    bool ENDED_Config = false;
    // The folder of the running program, ending in a separator.
    std::string Here;

    void TMonitorTimer();
    // A settings group's button with its drop-down's text (UTF-8), compared byte for byte.
    void settingButtonClick(description::Handler handler, const std::string &text);
    void BtnLineSpaceClick(const std::string &text);
    void Default_Config();
    void BtnAutoTestClick();

    static constexpr int kMonitorIntervalMs = 800;

private:
    void showConnection(const std::string &text, description::Rgb colour, bool connected);

    ConfigFunctions &functions_;
    desktop::Clock &clock_;
    PrinterPresence &presence_;
    MainWindowView &view_;
};

}  // namespace configurator
