// The installer's two windows: the main window (the detected system, the progress bar, the
// title's percentage, and the timer whose first tick runs the installation), and the
// uninstall report; and the run's view shown through them.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

#include "clock.h"
#include "run_view.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace installer {

class TF_Install : public QWidget {
public:
    // `run` is the first tick's work; `finished` ends the program with the exit code.
    TF_Install(desktop::Clock &clock, std::function<void()> run, std::function<void(int)> finished);
    ~TF_Install() override;

    void FormCreate();
    void Timer1Timer();

    QProgressBar *ProgressBar1;
    QLabel *L_Sys;
    std::unique_ptr<desktop::Timer> Timer1;

private:
    std::function<void()> run_;
    std::function<void(int)> finished_;
};

class TF_Uninstall : public QDialog {
public:
    TF_Uninstall();

    QPlainTextEdit *Memo1;
    QPushButton *B_OK;
};

class WindowView final : public RunView {
public:
    WindowView(TF_Install &main, TF_Uninstall &report) : main_(main), report_(report) {}
    ~WindowView() override;

    void showProgress(int percent, const std::string &title) override;
    void showSystem(const std::string &text) override;
    void setBusy(bool busy) override;
    void showMessage(const std::string &text) override;
    std::string chooseFolder(const std::string &start) override;
    void showReport(const std::vector<std::string> &lines) override;

private:
    TF_Install &main_;
    TF_Uninstall &report_;
    bool busy_ = false;
};

}  // namespace installer
