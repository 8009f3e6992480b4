// The configurator's main window on Win32 (TForm1): the connection status, the monitor
// that ticks every 800 ms and the settings groups. Built from the window's description;
// its handlers are the shared routines.
#pragma once

#include <windows.h>

#include <memory>

#include "clock.h"
#include "config_functions.h"
#include "main_window_routines.h"
#include "printer_presence.h"
#include "win32/described_window.h"
#include "win32/network_dialog.h"

namespace configurator::win32 {

class MainWindow final : private MainWindowView {
public:
    MainWindow(ConfigFunctions &functions, desktop::Clock &clock, std::unique_ptr<PrinterPresence> presence);
    ~MainWindow() override;
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    // Creates the window, its controls and the hidden network dialog, runs FormCreate,
    // starts the monitor and shows the window.
    bool create(int show);
    HWND window() const { return window_; }
    MainWindowRoutines &routines() { return routines_; }
    desktop::Timer &monitor() { return *TMonitor; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void FormCreate();
    void command(int id);
    void BtnRedeClick();

    void showStatus(const std::string &text, description::Rgb colour) override;
    void setSettingsEnabled(bool enabled) override;
    bool settingsEnabled() const override;
    void setFactoryDefaultsEnabled(bool enabled) override;
    void processPendingMessages() override;

    std::unique_ptr<PrinterPresence> presence_;
    MainWindowRoutines routines_;
    std::unique_ptr<desktop::Timer> TMonitor;
    HWND window_ = nullptr;
    DescribedControls controls_;
    COLORREF statusColour_;
    NetworkDialog FNetWork;
};

}  // namespace configurator::win32
