/*
 * Creates the two windows, handles their messages and carries the run's progress, messages and
 * report to them. Creating the main window enables a timer whose first tick calls the run on the
 * window's own thread, so the view has to repaint by itself meanwhile. When the run returns,
 * destroying the window posts the quit message that ends the program's loop. The report window is
 * made once, hidden, and shown through a nested message loop. Both window procedures clear the
 * stored handle on destruction, so the destructors do not destroy a window twice.
 */
#include "win32/install_windows.h"

#include <commctrl.h>
#include <shlobj.h>

#include "u_log.h"
#include "win32/message_dialog.h"
#include "window_description.h"

namespace installer::win32 {

namespace look = desktop::description;
using desktop::win32::widen;

namespace {

// A single fixed border and, of the title bar's buttons, the system menu alone.
void keepOnlyTheSystemMenu(HWND window) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    // Windows keeps the frame it computed earlier; SWP_FRAMECHANGED makes it apply the new style
    // bits, while the other flags leave place, size and order alone.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

// `owner` is the C++ object that the procedure later gets back through ownerOf; `ownerWindow` is
// the window this one belongs to. Null when the class or the window cannot be made.
HWND createWindowOf(const look::Window &description, void *owner, WNDPROC procedure, HWND ownerWindow) {
    if (!desktop::win32::registerClass(description.className, procedure)) return nullptr;
    HWND window = desktop::win32::createTopLevel(description, owner, ownerWindow);
    if (window != nullptr) keepOnlyTheSystemMenu(window);
    return window;
}

}  // namespace

TF_Install::TF_Install(desktop::Clock &clock, std::function<void()> run)
    : Timer1(clock.createTimer(desktop::Milliseconds(1000))), run_(std::move(run)) {
    // The callback holds a bare `this`, so the object must stay at its address; the deleted copy
    // operations keep it there.
    Timer1->setOnTimer([this] { Timer1Timer(); });
}

TF_Install::~TF_Install() {
    if (window_ != nullptr) DestroyWindow(window_);
}

bool TF_Install::create(int show) {
    window_ = createWindowOf(windows::kInstallWindow, this, procedure, nullptr);
    if (window_ == nullptr) return false;
    controls_.create(window_, windows::kInstallWindow);
    // Comes after the controls are made: it enables the timer, and the run it starts writes to the
    // progress bar and the label.
    FormCreate();
    ShowWindow(window_, show);
    UpdateWindow(window_);
    return true;
}

void TF_Install::FormCreate() {
    SetWindowTextW(window_, widen(windows::kInstallWindow.caption).c_str());
    Timer1->setEnabled(true);
}

void TF_Install::Timer1Timer() {
    // Disabled before the run, because a dialog shown by the run handles messages too, and another
    // tick would start a second run inside the first.
    Timer1->setEnabled(false);
    // However the run went, the program ends with 0: the messages told the outcome. A run
    // that cannot start (the system's word size unknown) says why; the window then stays
    // until it is closed.
    try {
        run_();
    } catch (const std::exception &error) {
        desktop::win32::messageDialog(window_, "", error.what(), desktop::MessageType::Error, desktop::Ok, desktop::mrOk);
        return;
    }
    // WM_DESTROY is handled before this returns: the procedure clears window_ and posts the quit
    // message.
    DestroyWindow(window_);
}

LRESULT CALLBACK TF_Install::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    TF_Install *self = desktop::win32::ownerOf<TF_Install>(window, message, l);
    switch (message) {
        case WM_CTLCOLORSTATIC:
            // For this message `l` is the control and `w` its device context. A null brush leaves
            // the control to the default colours.
            if (HBRUSH brush = desktop::win32::colourControl(windows::kInstallWindow, reinterpret_cast<HWND>(l),
                                                             reinterpret_cast<HDC>(w))) {
                return reinterpret_cast<LRESULT>(brush);
            }
            break;
        case WM_DESTROY:
            _LOG(1, "<-FormDestroy");
            if (self != nullptr) self->window_ = nullptr;
            PostQuitMessage(0);
            return 0;
        default: break;
    }
    return DefWindowProcW(window, message, w, l);
}

TF_Uninstall::~TF_Uninstall() {
    if (window_ != nullptr) DestroyWindow(window_);
}

bool TF_Uninstall::create(HWND owner) {
    window_ = createWindowOf(windows::kUninstallWindow, this, procedure, owner);
    if (window_ == nullptr) return false;
    controls_.create(window_, windows::kUninstallWindow);
    return true;
}

void TF_Uninstall::showModal(HWND owner, const std::vector<std::string> &lines) {
    if (window_ == nullptr) return;
    std::string text;
    // The break goes in front of every line but the first, so "a", "b" becomes "a\r\nb" with no
    // empty line at the end.
    for (const std::string &line : lines) text += (text.empty() ? "" : "\r\n") + line;
    SetWindowTextW(controls_["Memo1"], widen(text).c_str());
    // The disabled owner takes no mouse or keyboard input, which is what makes the report modal.
    if (owner != nullptr) EnableWindow(owner, FALSE);
    open_ = true;
    ShowWindow(window_, SW_SHOWNORMAL);
    SetFocus(controls_["B_OK"]);
    MSG message{};
    // Ends when the procedure clears open_, on WM_QUIT (0) or on an error (-1).
    while (open_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Gives the window a dialog's keyboard: Tab moves the focus, Enter and Escape arrive as
        // WM_COMMAND with IDOK and IDCANCEL.
        if (IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // This loop has swallowed the quit message, so it is posted again for the program's main loop,
    // which would otherwise never end.
    if (message.message == WM_QUIT) PostQuitMessage(static_cast<int>(message.wParam));
    // Enabled before the report is hidden: Windows does not activate a disabled owner and would
    // bring another program's window to the front.
    if (owner != nullptr) EnableWindow(owner, TRUE);
    ShowWindow(window_, SW_HIDE);
    if (owner != nullptr) SetActiveWindow(owner);
}

LRESULT CALLBACK TF_Uninstall::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    TF_Uninstall *self = desktop::win32::ownerOf<TF_Uninstall>(window, message, l);
    switch (message) {
        case WM_COMMAND:
            // B_OK has the control number 1, which is IDOK. Only the flag changes; showModal then
            // hides the window, which stays ready for another report.
            if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
                if (self != nullptr) self->open_ = false;
                return 0;
            }
            break;
        case WM_CLOSE:
            // Answered here, because the default handling of WM_CLOSE would destroy the window.
            if (self != nullptr) self->open_ = false;
            return 0;
        case WM_DESTROY:
            if (self != nullptr) self->window_ = nullptr;
            return 0;
        default: break;
    }
    return DefWindowProcW(window, message, w, l);
}

void WindowView::showProgress(int percent, const std::string &title) {
    SendMessageW(main_.ProgressBar1(), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    // Repainted at once: the steps between block the window.
    RedrawWindow(main_.ProgressBar1(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    SetWindowTextW(main_.handle(), widen(title).c_str());
}

void WindowView::showSystem(const std::string &text) {
    HWND label = main_.L_Sys();
    const std::wstring wide = widen(text);
    SetWindowTextW(label, wide.c_str());
    // Sized to its text.
    HDC dc = GetDC(label);
    // A fresh device context holds the system font, so the label's own font is selected before
    // measuring; otherwise the size would not fit the text drawn.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    RedrawWindow(main_.handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void WindowView::setBusy(bool busy) {
    // Not counted: a second true keeps the existing cursor object, and a single false ends the
    // busy state.
    if (busy && !busy_) busy_ = std::make_unique<desktop::BusyCursor>();
    if (!busy) busy_.reset();
}

void WindowView::showMessage(const std::string &text) { desktop::win32::showMessage(main_.handle(), text); }

namespace {

int CALLBACK startAt(HWND chooser, UINT message, LPARAM, LPARAM start) {
    // TRUE says that `start` points to a path string and not to an item identifier list. The
    // chooser accepts a selection only once it is initialized.
    if (message == BFFM_INITIALIZED) SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

}  // namespace

std::string WindowView::chooseFolder(const std::string &start) {
    const std::wstring folder = widen(start);
    BROWSEINFOW info{};
    info.hwndOwner = main_.handle();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    info.lpfn = startAt;
    // Only the pointer is handed over, so `folder` must live until SHBrowseForFolderW returns.
    info.lParam = reinterpret_cast<LPARAM>(folder.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    // Null when the user cancels; the caller then gets an empty string, as for a choice without a
    // file system path.
    if (chosen == nullptr) return {};
    wchar_t path[MAX_PATH] = {};
    const bool named = SHGetPathFromIDListW(chosen, path) != FALSE;
    // The identifier list belongs to the caller and is released once its path has been read.
    CoTaskMemFree(chosen);
    return named ? desktop::win32::narrow(path) : std::string();
}

void WindowView::showReport(const std::vector<std::string> &lines) { report_.showModal(main_.handle(), lines); }

}  // namespace installer::win32
