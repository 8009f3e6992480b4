// The network dialog on Qt: reads the printer's Ethernet settings from its web page, lets
// the user edit them and posts them back. It is shown without blocking the main window;
// closing it only hides it, so its fields keep their contents. Built from the dialog's
// description; its handlers are the shared routines.
#pragma once

#include <QWidget>

#include "network_dialog_routines.h"
#include "window_description.h"

namespace configurator {

class TFNetWork : public QWidget, private NetworkDialogView {
public:
    explicit TFNetWork(QWidget *mainWindow = nullptr);

    void Button1Click() { configurator::Button1Click(*this); }
    void Button2Click() { configurator::Button2Click(*this); }

    static constexpr int kClientWidth = description::kFNetWork.clientWidth;
    static constexpr int kClientHeight = description::kFNetWork.clientHeight;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::string fieldBytes(const char *name) const override;
    void setFieldBytes(const char *name, const std::string &bytes) override;
    void enableEditing() override;
    void showMessage(const std::string &text) override;
    void centreOnMainWindow();
};

}  // namespace configurator
