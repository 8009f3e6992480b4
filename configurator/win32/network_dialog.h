// The network dialog on Win32 (TFNetWork): created hidden, shown without blocking the
// main window and centred on it, hidden again when closed so that its fields keep their
// contents. Built from the dialog's description; its handlers are the shared routines.
#pragma once

#include <windows.h>

#include "network_dialog_routines.h"
#include "win32/described_window.h"

namespace configurator::win32 {

class NetworkDialog final : private NetworkDialogView {
public:
    NetworkDialog() = default;
    ~NetworkDialog() override;
    NetworkDialog(const NetworkDialog &) = delete;
    NetworkDialog &operator=(const NetworkDialog &) = delete;

    bool create(HWND mainWindow);
    void show();
    HWND window() const { return window_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);

    std::string fieldBytes(const char *name) const override;
    void setFieldBytes(const char *name, const std::string &bytes) override;
    void enableEditing() override;
    void showMessage(const std::string &text) override;

    HWND mainWindow_ = nullptr;
    HWND window_ = nullptr;
    DescribedControls controls_;
};

}  // namespace configurator::win32
