// The driver installer's window on Win32, built from its description (window_description.h)
// with the desktop window kit: the terms, the box that accepts them, and the buttons that
// install or leave. The handlers are those of the Qt window, over the same flow.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/driver_platform.h"
#include "win32/window_kit.h"

namespace varaset::win32 {

class TForm1 {
public:
    explicit TForm1(const DriverPlatform &platform);
    TForm1(const TForm1 &) = delete;
    TForm1 &operator=(const TForm1 &) = delete;
    ~TForm1();

    // Creates the window and shows it; false when the system refuses.
    bool create(int show);

    void CB_IAgreeClick();
    void BntCancelarClick();
    void BtnInstalarClick();

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(HWND window, UINT message, WPARAM w, LPARAM l);
    void showPictures();

    const DriverPlatform &platform_;
    HWND window_ = nullptr;
    desktop::win32::Controls controls_;
    std::vector<HBITMAP> pictures_;
};

}  // namespace varaset::win32
