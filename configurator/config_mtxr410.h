// The configurator's main window on Qt: the printer's connection status, kept up to date
// by a monitor that ticks every 800 ms, and the settings the printer stores, one group
// each. Built from the window's description; its handlers are the shared routines.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "clock.h"
#include "config_functions.h"
#include "main_window_routines.h"
#include "printer_presence.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace configurator {

class TForm1 : public QWidget, private MainWindowView {
public:
    TForm1(ConfigFunctions &functions, desktop::Clock &clock, std::unique_ptr<PrinterPresence> presence,
           QWidget *parent = nullptr);
    ~TForm1() override;

    // The network dialog that the network button shows; without one the button only asks.
    void setNetworkDialog(QWidget *dialog) { FNetWork = dialog; }

    desktop::Timer &monitor() { return *TMonitor; }

    void FormCreate();
    void TMonitorTimer() { routines_.TMonitorTimer(); }
    void BntConfigDefaultClick() { routines_.Default_Config(); }
    void Default_Config() { routines_.Default_Config(); }
    void BtnAutoTestClick() { routines_.BtnAutoTestClick(); }
    void BtnRedeClick();

    static constexpr int kMonitorIntervalMs = MainWindowRoutines::kMonitorIntervalMs;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showStatus(const std::string &text, description::Rgb colour) override;
    void setSettingsEnabled(bool enabled) override;
    bool settingsEnabled() const override;
    void setFactoryDefaultsEnabled(bool enabled) override;
    void processPendingMessages() override;

    std::unique_ptr<PrinterPresence> presence_;
    MainWindowRoutines routines_;
    QWidget *FNetWork = nullptr;
    QLabel *Label1 = nullptr;
    QGroupBox *GB_Geral = nullptr;
    QPushButton *BntConfigDefault = nullptr;
    std::unique_ptr<desktop::Timer> TMonitor;

public:
    // The routines' state under the names the window's unit gives it.
    bool &FConnected = routines_.FConnected;
    bool &ENDED_Config = routines_.ENDED_Config;
    std::string &Here = routines_.Here;
};

}  // namespace configurator
