// The drawer tester's handlers as plain routines over the two windows, shared by the Qt
// and the Win32 windows: each window kind only shows what the routines decide.
#pragma once

#include <functional>

#include "clock.h"
#include "printer_option.h"
#include "u_funcoes.h"

namespace tillbell {

// What the routines need of the main window.
class GavetaView {
public:
    virtual ~GavetaView() = default;
    // Shows Label1 with the result of the open at start.
    virtual void showOpenResult(bool found) = 0;
    // Handles the window messages that are waiting.
    virtual void processPendingMessages() = 0;
};

// What the routines need of the warning window.
class WarningView {
public:
    virtual ~WarningView() = default;
    virtual void setWarningText(const char *text) = 0;
    // Shows the window without blocking (its FormShow starts the blink timer).
    virtual void showWarning() = 0;
    virtual bool warningTextIsBlack() const = 0;
    virtual void setWarningTextBlack(bool black) = 0;
    // Closes the window (its FormClose stops the blink timer).
    virtual void closeWarning() = 0;
};

// FormCreate: opens `port` and shows the result.
void formCreate(DrawerPrinter &printer, const ostrel::binding::PrinterChoice &port, GavetaView &view);
// Button1Click: pulses the drawer, lets pending messages through, waits, starts the watch.
void button1Click(DrawerPrinter &printer, desktop::Clock &clock, desktop::Timer &watch, GavetaView &view);
// T_Status_PrinterTimer: a drawer reported open stops the watch and shows the warning.
void statusPrinterTimer(DrawerPrinter &printer, desktop::Timer &watch, WarningView *warning);
// Timer1Timer: blinks, and a drawer reported closed starts the watch and closes the warning.
void timer1Timer(DrawerPrinter &printer, desktop::Timer &watch, WarningView &warning);

inline constexpr int kWatchIntervalMs = 500;
inline constexpr int kWaitAfterPulseMs = 500;
inline constexpr int kBlinkIntervalMs = 1000;

}  // namespace tillbell
