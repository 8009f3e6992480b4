// The configurator's main window: the printer's connection status, kept up to date by a
// monitor that ticks every 800 ms, and the settings the printer stores, one group each.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "clock.h"
#include "config_functions.h"
#include "printer_presence.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace configurator {

// One setting group: the choices it offers and how its text becomes the value sent.
struct SettingGroup;

class TForm1 : public QWidget {
public:
    TForm1(ConfigFunctions &functions, desktop::Clock &clock, std::unique_ptr<PrinterPresence> presence,
           QWidget *parent = nullptr);
    ~TForm1() override;

    // The network dialog that the network button shows; without one the button only asks.
    void setNetworkDialog(QWidget *dialog) { FNetWork = dialog; }

    // True while the monitor counts the printer present and opened.
    bool FConnected = false;
    // True when a factory-default run has ended and its test page is due.
    bool ENDED_Config = false;
    // The folder of the running program, ending in a separator.
    std::string Here;

    desktop::Timer &monitor() { return *TMonitor; }

    void FormCreate();
    void TMonitorTimer();
    void BtnUSBModeClick();
    void BtnBuzzerClick();
    void BtnSpeedClick();
    void BtnReprintClick();
    void BtnNearPaperClick();
    void BtnFontSizeClick();
    void BtnLineSpaceClick();
    void BtnDensityClick();
    void BntConfigDefaultClick();
    void Default_Config();
    void BtnAutoTestClick();
    void BtnRedeClick();

    static constexpr int kMonitorIntervalMs = 800;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QComboBox *addSettingGroup(const SettingGroup &group, int column, int row, void (TForm1::*handler)());
    void changeSetting(const SettingGroup &group, const QComboBox &choice);
    void showConnection(const QString &text, const QColor &colour, bool connected);

    ConfigFunctions &functions_;
    desktop::Clock &clock_;
    std::unique_ptr<PrinterPresence> presence_;
    QWidget *FNetWork = nullptr;

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QGroupBox *GB_Geral;
    QComboBox *CB_USBType = nullptr;
    QComboBox *CB_BuzzerMode = nullptr;
    QComboBox *CB_Speed = nullptr;
    QComboBox *CB_Reprint = nullptr;
    QComboBox *CB_NearPaper = nullptr;
    QComboBox *CB_FontSize = nullptr;
    QComboBox *CB_LineSpace = nullptr;
    QComboBox *CB_Density = nullptr;
    QPushButton *BntConfigDefault;
    QPushButton *BtnAutoTest;
    QPushButton *BtnRede;
    std::unique_ptr<desktop::Timer> TMonitor;
};

}  // namespace configurator
