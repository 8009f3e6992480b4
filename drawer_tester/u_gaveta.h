// The main window: one large button that pulses the cash drawer, a label with the result
// of the open at start, and the drawer watch that shows the warning window.
#pragma once

#include <QWidget>

#include <memory>

#include "clock.h"
#include "drawer_routines.h"
#include "printer_option.h"
#include "u_funcoes.h"

class QLabel;
class QPushButton;

namespace tillbell {

class TF_Warning;

class TF_Gaveta : public QWidget, private GavetaView {
public:
    // Opens `port` at once (FormCreate).
    TF_Gaveta(DrawerPrinter &printer, desktop::Clock &clock, const ostrel::binding::PrinterChoice &port,
              QWidget *parent = nullptr);
    ~TF_Gaveta() override;

    // The warning window that the watch shows.
    void setWarning(TF_Warning *warning) { F_Warning = warning; }
    desktop::Timer &statusTimer() { return *T_Status_Printer; }

    void FormCreate(const ostrel::binding::PrinterChoice &port);
    void Button1Click();
    void T_Status_PrinterTimer();

    static constexpr int kWatchIntervalMs = tillbell::kWatchIntervalMs;
    static constexpr int kWaitAfterPulseMs = tillbell::kWaitAfterPulseMs;

private:
    void showOpenResult(bool found) override;
    void processPendingMessages() override;

    DrawerPrinter &printer_;
    desktop::Clock &clock_;
    TF_Warning *F_Warning = nullptr;
    QPushButton *Button1;
    QLabel *Label1;
    std::unique_ptr<desktop::Timer> T_Status_Printer;
};

}  // namespace tillbell
