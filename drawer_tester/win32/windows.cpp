#include "win32/windows.h"

#include <string>

#include "event_loop.h"
#include "win32/window_kit.h"
#include "window_description.h"

namespace tillbell::win32 {

namespace {

namespace look = description;
using desktop::win32::colourOf;
using desktop::win32::fontOf;
using desktop::win32::ownerOf;
using desktop::win32::widen;

HBRUSH backgroundOf(const look::Window &window) {
    return window.desktopBackground ? CreateSolidBrush(GetSysColor(COLOR_DESKTOP)) : CreateSolidBrush(colourOf(*window.background));
}

HWND createControl(DWORD extraStyle, const look::Window &window, const look::Control &control, HWND parent, HFONT font) {
    HWND made = desktop::win32::createControl(parent, window, control, font);
    SetWindowLongPtrW(made, GWL_STYLE, GetWindowLongPtrW(made, GWL_STYLE) | static_cast<LONG_PTR>(extraStyle));
    return made;
}

}  // namespace

GavetaWindow::GavetaWindow(DrawerPrinter &printer, desktop::Clock &clock)
    : printer_(printer),
      clock_(clock),
      labelColour_(colourOf(look::kLabel1Found)),
      watch_(clock.createTimer(desktop::Milliseconds(kWatchIntervalMs))) {
    // warning_ is read at each tick, so setWarning() may be called after construction.
    watch_->setOnTimer([this] { statusPrinterTimer(printer_, *watch_, warning_); });
}

GavetaWindow::~GavetaWindow() {
    watch_->setEnabled(false);
    // WM_DESTROY clears window_, so a window the user has already closed is not destroyed again.
    if (window_ != nullptr) DestroyWindow(window_);
    // The fonts and the brush go after the window, whose controls and painting use them.
    DeleteObject(buttonFont_);
    DeleteObject(labelFont_);
    DeleteObject(background_);
}

bool GavetaWindow::create(const ostrel::binding::PrinterChoice &port, int show) {
    if (!desktop::win32::registerClass(look::kGaveta.className, &GavetaWindow::procedure)) return false;
    background_ = backgroundOf(look::kGaveta);
    buttonFont_ = fontOf(look::kButton1.font);
    labelFont_ = fontOf(look::kLabel1.font);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, look::kGaveta.clientWidth, look::kGaveta.clientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    window_ = CreateWindowExW(0, widen(look::kGaveta.className).c_str(), widen(look::kGaveta.caption).c_str(), style,
                              CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                              nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) return false;
    button_ = createControl(0, look::kGaveta, look::kButton1, window_, buttonFont_);
    label_ = createControl(0, look::kGaveta, look::kLabel1, window_, labelFont_);
    formCreate(printer_, port, *this);
    ShowWindow(window_, show);
    UpdateWindow(window_);
    return true;
}

void GavetaWindow::showOpenResult(bool found) {
    if (!found) {
        // The label asks for its colour when it repaints, so the new value is stored before the
        // text changes.
        labelColour_ = colourOf(look::kLabel1NotFound);
        SetWindowTextW(label_, widen(look::kLabel1NotFoundText).c_str());
    }
    ShowWindow(label_, SW_SHOW);
}

void GavetaWindow::processPendingMessages() { desktop::processPendingMessages(); }

LRESULT CALLBACK GavetaWindow::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    GavetaWindow *owner = ownerOf<GavetaWindow>(window, message, l);
    if (owner == nullptr || owner->window_ != window) {
        // CreateWindowExW has not returned yet, so the handle is stored here to let the remaining
        // creation messages reach handle().
        if (owner != nullptr && message == WM_NCCREATE) owner->window_ = window;
        return DefWindowProcW(window, message, w, l);
    }
    return owner->handle(message, w, l);
}

LRESULT GavetaWindow::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND:
            // The low word is the control's identifier and the high word the notification code.
            if (LOWORD(w) == look::kButton1.id && HIWORD(w) == BN_CLICKED) {
                button1Click(printer_, clock_, *watch_, *this);
                return 0;
            }
            break;
        case WM_ERASEBKGND: {
            RECT area{};
            GetClientRect(window_, &area);
            FillRect(reinterpret_cast<HDC>(w), &area, background_);
            // Nonzero tells Windows that the background has been erased.
            return 1;
        }
        case WM_CTLCOLORSTATIC:
            if (reinterpret_cast<HWND>(l) == label_) {
                SetTextColor(reinterpret_cast<HDC>(w), labelColour_);
                SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
                // The label fills its background with the returned brush, which matches the window
                // behind it; the brush remains owned by this object.
                return reinterpret_cast<LRESULT>(background_);
            }
            break;
        case WM_DESTROY:
            watch_->setEnabled(false);
            // Keeps the destructor from destroying the window again and sends any later messages
            // to the default handling.
            window_ = nullptr;
            // Makes GetMessageW in the main loop return 0.
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, w, l);
}

WarningWindow::WarningWindow(DrawerPrinter &printer, desktop::Clock &clock, desktop::Timer &watch)
    : printer_(printer), watch_(watch), blink_(clock.createTimer(desktop::Milliseconds(kBlinkIntervalMs))) {
    blink_->setOnTimer([this] { timer1Timer(printer_, watch_, *this); });
}

WarningWindow::~WarningWindow() {
    blink_->setEnabled(false);
    if (window_ != nullptr) DestroyWindow(window_);
    DeleteObject(font_);
    DeleteObject(background_);
}

bool WarningWindow::create() {
    if (!desktop::win32::registerClass(look::kWarning.className, &WarningWindow::procedure)) return false;
    background_ = backgroundOf(look::kWarning);
    font_ = fontOf(look::kLWarning.font);
    window_ = CreateWindowExW(WS_EX_TOPMOST, widen(look::kWarning.className).c_str(), widen(look::kWarning.name).c_str(),
                              WS_POPUP, 0, 0, look::kWarning.clientWidth, look::kWarning.clientHeight, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) return false;
    label_ = createControl(SS_CENTER | SS_CENTERIMAGE, look::kWarning, look::kLWarning, window_, font_);
    return true;
}

void WarningWindow::setWarningText(const char *text) { SetWindowTextW(label_, widen(text).c_str()); }

// FormShow: centred on the desktop, shown without taking the focus, and the blink starts.
void WarningWindow::showWarning() {
    RECT desktop{};
    // The work area leaves out the taskbar.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
    // With a work area from 0 to 1920 and a window 600 wide, x is (1920 - 600) / 2 = 660.
    const int x = desktop.left + (desktop.right - desktop.left - look::kWarning.clientWidth) / 2;
    const int y = desktop.top + (desktop.bottom - desktop.top - look::kWarning.clientHeight) / 2;
    // SWP_NOSIZE makes the two zero sizes ignored.
    SetWindowPos(window_, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    blink_->setEnabled(true);
}

void WarningWindow::setWarningTextBlack(bool black) {
    black_ = black;
    // The colour takes effect on repaint, when the label sends WM_CTLCOLORSTATIC and handle()
    // reads black_.
    InvalidateRect(label_, nullptr, TRUE);
}

// FormClose: the window hides and the blink stops.
void WarningWindow::closeWarning() {
    blink_->setEnabled(false);
    // Hidden rather than destroyed, so showWarning() can use the same window again.
    ShowWindow(window_, SW_HIDE);
}

LRESULT CALLBACK WarningWindow::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    WarningWindow *owner = ownerOf<WarningWindow>(window, message, l);
    if (owner == nullptr || owner->window_ != window) {
        if (owner != nullptr && message == WM_NCCREATE) owner->window_ = window;
        return DefWindowProcW(window, message, w, l);
    }
    return owner->handle(message, w, l);
}

LRESULT WarningWindow::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT area{};
            GetClientRect(window_, &area);
            FillRect(reinterpret_cast<HDC>(w), &area, background_);
            return 1;
        }
        case WM_CTLCOLORSTATIC:
            // The label is this window's only control, so its handle needs no check.
            SetTextColor(reinterpret_cast<HDC>(w), colourOf(black_ ? look::kWarningText : look::kWarningBlink));
            SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
            return reinterpret_cast<LRESULT>(background_);
        case WM_CLOSE:  // Alt+F4 closes it as its own close would
            closeWarning();
            // Returning here skips the default handling, which would destroy the window.
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, w, l);
}

}  // namespace tillbell::win32
