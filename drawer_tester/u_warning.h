// The warning window: borderless, red, "GAVETA ABERTA" blinking black and white once a
// second while the drawer stays open; it closes itself when the drawer is closed.
#pragma once

#include <QWidget>

#include <memory>

#include "clock.h"
#include "drawer_routines.h"
#include "u_funcoes.h"

class QLabel;

namespace tillbell {

class TF_Warning : public QWidget, public WarningView {
public:
    // `watch` is the main window's drawer watch, started again when the drawer closes.
    TF_Warning(DrawerPrinter &printer, desktop::Clock &clock, desktop::Timer &watch, QWidget *parent = nullptr);
    ~TF_Warning() override;

    void setWarningText(const QString &text);
    void setWarningText(const char *text) override;
    desktop::Timer &blinkTimer() { return *Timer1; }

    void FormShow();
    void FormClose();
    void Timer1Timer();

    static constexpr int kBlinkIntervalMs = tillbell::kBlinkIntervalMs;

    void showWarning() override { show(); }
    bool warningTextIsBlack() const override;
    void setWarningTextBlack(bool black) override;
    void closeWarning() override { close(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    DrawerPrinter &printer_;
    desktop::Timer &watch_;
    QLabel *L_Warning;
    std::unique_ptr<desktop::Timer> Timer1;
};

}  // namespace tillbell
