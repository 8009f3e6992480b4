// The installer's two windows on Win32, built from their shared description: the main
// window F_Install (the detected system, the progress bar, the title's percentage, and the
// timer whose first tick runs the installation) and the uninstall report F_Uninstall; and
// the run's view shown through them.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "event_loop.h"
#include "run_view.h"
#include "win32/window_kit.h"

namespace installer::win32 {

class TF_Install {
public:
    // `run` is the first tick's work; the program ends with exit code 0 after it.
    TF_Install(desktop::Clock &clock, std::function<void()> run);
    ~TF_Install();
    TF_Install(const TF_Install &) = delete;
    TF_Install &operator=(const TF_Install &) = delete;

    bool create(int show);
    void FormCreate();
    void Timer1Timer();

    HWND handle() const { return window_; }
    HWND ProgressBar1() const { return controls_["ProgressBar1"]; }
    HWND L_Sys() const { return controls_["L_Sys"]; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);

    HWND window_ = nullptr;
    desktop::win32::Controls controls_;
    std::unique_ptr<desktop::Timer> Timer1;
    std::function<void()> run_;
};

class TF_Uninstall {
public:
    TF_Uninstall() = default;
    ~TF_Uninstall();
    TF_Uninstall(const TF_Uninstall &) = delete;
    TF_Uninstall &operator=(const TF_Uninstall &) = delete;

    // Made hidden when the program starts, owned by the main window.
    bool create(HWND owner);
    // Shows the lines modally over `owner` until OK or the close box.
    void showModal(HWND owner, const std::vector<std::string> &lines);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);

    HWND window_ = nullptr;
    desktop::win32::Controls controls_;
    bool open_ = false;
};

class WindowView final : public RunView {
public:
    WindowView(TF_Install &main, TF_Uninstall &report) : main_(main), report_(report) {}

    void showProgress(int percent, const std::string &title) override;
    void showSystem(const std::string &text) override;
    void setBusy(bool busy) override;
    void showMessage(const std::string &text) override;
    std::string chooseFolder(const std::string &start) override;
    void showReport(const std::vector<std::string> &lines) override;

private:
    TF_Install &main_;
    TF_Uninstall &report_;
    std::unique_ptr<desktop::BusyCursor> busy_;
};

}  // namespace installer::win32
