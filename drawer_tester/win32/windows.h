// The drawer tester's two windows on Win32, built from the shared description; the
// handlers are the shared routines.
#pragma once

#include <windows.h>

#include <memory>

#include "clock.h"
#include "drawer_routines.h"
#include "printer_option.h"
#include "u_funcoes.h"

namespace tillbell::win32 {

class WarningWindow;

// TF_Gaveta (F_Gaveta): the button, the open result, the drawer watch.
class GavetaWindow final : public GavetaView {
public:
    GavetaWindow(DrawerPrinter &printer, desktop::Clock &clock);
    ~GavetaWindow() override;
    // Creates the window, runs FormCreate with `port`, and shows it.
    bool create(const ostrel::binding::PrinterChoice &port, int show);
    void setWarning(WarningWindow *warning) { warning_ = warning; }
    desktop::Timer &statusTimer() { return *watch_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void showOpenResult(bool found) override;
    void processPendingMessages() override;

    DrawerPrinter &printer_;
    desktop::Clock &clock_;
    WarningWindow *warning_ = nullptr;
    HWND window_ = nullptr;
    HWND button_ = nullptr;
    HWND label_ = nullptr;
    HFONT buttonFont_ = nullptr;
    HFONT labelFont_ = nullptr;
    HBRUSH background_ = nullptr;
    COLORREF labelColour_;
    std::unique_ptr<desktop::Timer> watch_;
};

// TF_Warning (F_Warning): borderless, red, the blinking warning.
class WarningWindow final : public WarningView {
public:
    WarningWindow(DrawerPrinter &printer, desktop::Clock &clock, desktop::Timer &watch);
    ~WarningWindow() override;
    bool create();

    void setWarningText(const char *text) override;
    void showWarning() override;
    bool warningTextIsBlack() const override { return black_; }
    void setWarningTextBlack(bool black) override;
    void closeWarning() override;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);

    DrawerPrinter &printer_;
    desktop::Timer &watch_;
    HWND window_ = nullptr;
    HWND label_ = nullptr;
    HFONT font_ = nullptr;
    HBRUSH background_ = nullptr;
    bool black_ = true;
    std::unique_ptr<desktop::Timer> blink_;
};

}  // namespace tillbell::win32
