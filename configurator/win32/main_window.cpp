/*
 * Connects the Win32 main window to MainWindowRoutines, which holds the behaviour and calls back
 * through the window to show it. Button clicks arrive at procedure, go through handle to command
 * and from there to the routines; timer ticks reach them directly. The routines answer with calls
 * such as showStatus and setSettingsEnabled. Both directions share the controls and the status
 * colour, which is stored first and used when the label is painted. create has to succeed before
 * the timer may run.
 */
#include "win32/main_window.h"

#include <string>

#include "event_loop.h"
#include "win32/message_dialog.h"
#include "win32/window_kit.h"

namespace configurator::win32 {

namespace look = description;
namespace kit = desktop::win32;

namespace {

// Looks the name up in the table of setting groups; a drop-down outside that table takes no
// typing.
bool typedDropDown(const char *name) {
    for (const look::SettingGroup &group : look::kSettingGroups) {
        if (std::string(group.dropDown) == name) return group.typed;
    }
    return false;
}

bool statusLabel(const char *name) { return look::kStatusUnderlined && std::string(name) == look::kLabel1.name; }

// The folder of the running program, ending in a separator, in the system's 8-bit code
// page, as the SDK's file functions take a path.
std::string programFolder() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    // "C:\Apps\Olvane.exe" gives "C:\Apps\". When the name cannot be read the string is empty,
    // npos + 1 wraps to 0, and the folder is empty too.
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

}  // namespace

// routines_ receives *presence_, so presence_ must be declared before it in the class: members are
// initialised in declaration order, whatever the order written here.
MainWindow::MainWindow(ConfigFunctions &functions, desktop::Clock &clock, std::unique_ptr<PrinterPresence> presence)
    : presence_(std::move(presence)),
      routines_(functions, clock, *presence_, *this),
      TMonitor(clock.createTimer(desktop::Milliseconds(MainWindowRoutines::kMonitorIntervalMs))),
      statusColour_(kit::colourOf(look::kStatusAtStartColour)) {
    TMonitor->setOnTimer([this] { routines_.TMonitorTimer(); });
}

MainWindow::~MainWindow() {
    // Stopped first, so that no tick reaches the routines while the window is going.
    TMonitor->setEnabled(false);
    // Null when the user has already closed the window, since WM_NCDESTROY clears it. Otherwise
    // the messages sent by DestroyWindow still find the members alive.
    if (window_ != nullptr) DestroyWindow(window_);
}

// The order matters: the class before the window, the window before its controls and the network
// dialog, and the timer last, when everything a tick may touch exists. After a false return the
// destructor removes whatever was made.
bool MainWindow::create(int show) {
    if (!kit::registerClass(look::kForm1.className, &MainWindow::procedure,
                            kit::solidBrush(*look::kForm1.background))) {
        return false;
    }
    window_ = kit::createTopLevel(look::kForm1, this);
    if (window_ == nullptr) return false;
    controls_.create(window_, look::kForm1, typedDropDown, statusLabel);
    // A long network address must not break the status onto a second line it has no room for.
    HWND status = controls_[look::kLabel1.name];
    // The static control's type is a value in the low bits and not a set of flags, so the old type
    // is masked out before the new one goes in; the other style bits stay.
    SetWindowLongPtrW(status, GWL_STYLE, (GetWindowLongPtrW(status, GWL_STYLE) & ~SS_TYPEMASK) | SS_LEFTNOWORDWRAP);
    // Passes the group's described state on to everything inside it, which may be described
    // differently.
    controls_.setEnabled(look::kGB_Geral.name, look::kGB_Geral.enabled);
    if (!FNetWork.create(window_)) return false;
    FormCreate();
    TMonitor->setEnabled(true);
    ShowWindow(window_, show);
    UpdateWindow(window_);
    return true;
}

void MainWindow::FormCreate() {
    SetWindowTextW(window_, kit::widen(look::kMainCaption).c_str());
    // Set before the timer starts, so the routines have the folder from the first tick on.
    routines_.Here = programFolder();
}

void MainWindow::showStatus(const std::string &text, look::Rgb colour) {
    // The colour comes first because the label asks for it through WM_CTLCOLORSTATIC when it
    // repaints.
    statusColour_ = kit::colourOf(colour);
    HWND label = controls_[look::kLabel1.name];
    SetWindowTextW(label, kit::widen(text).c_str());
    // Repaints even when only the colour has changed, and erases the old text, since the label
    // draws with a transparent background.
    InvalidateRect(label, nullptr, TRUE);
}

void MainWindow::setSettingsEnabled(bool enabled) { controls_.setEnabled(look::kGB_Geral.name, enabled); }

// The group box's own state stands for the whole group, because setSettingsEnabled changes the two
// together.
bool MainWindow::settingsEnabled() const { return IsWindowEnabled(controls_[look::kGB_Geral.name]) != FALSE; }

void MainWindow::setFactoryDefaultsEnabled(bool enabled) {
    EnableWindow(controls_[look::kBntConfigDefault.name], enabled ? TRUE : FALSE);
}

void MainWindow::processPendingMessages() { desktop::processPendingMessages(); }

void MainWindow::command(int id) {
    if (const look::SettingGroup *group = look::settingGroupOfButton(id)) {
        // The drop-down's text is read at the click, so a typed value counts as well as a chosen
        // one.
        routines_.settingButtonClick(group->handler, kit::textOf(controls_[group->dropDown]));
    } else if (id == look::kBntConfigDefault.id) {
        routines_.Default_Config();
    } else if (id == look::kBtnAutoTest.id) {
        routines_.BtnAutoTestClick();
    } else if (id == look::kBtnRede.id) {
        BtnRedeClick();
    }
}

void MainWindow::BtnRedeClick() {
    const int answer = kit::messageDialog(window_, std::string(), look::kNetworkQuestion, desktop::MessageType::Warning,
                                          desktop::Yes | desktop::No, desktop::mrYes);
    // Any answer but yes leaves the network dialog closed.
    if (answer == desktop::mrYes) FNetWork.show();
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    MainWindow *owner = kit::ownerOf<MainWindow>(window, message, l);
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, when no owner is known
    // yet.
    if (owner == nullptr) return DefWindowProcW(window, message, w, l);
    // handle uses window_ for messages that arrive while the window is still being created, before
    // createTopLevel has returned its handle.
    if (message == WM_NCCREATE) owner->window_ = window;
    return owner->handle(message, w, l);
}

LRESULT MainWindow::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND:
            // Drop-downs also report through WM_COMMAND, for example CBN_SELCHANGE; the check
            // keeps a changed selection from acting as a click.
            if (HIWORD(w) == BN_CLICKED) {
                command(LOWORD(w));
                return 0;
            }
            break;
        case WM_CTLCOLORSTATIC: {
            HWND control = reinterpret_cast<HWND>(l);
            const COLORREF text = control == controls_[look::kLabel1.name] ? statusColour_ : RGB(0, 0, 0);
            // A zero result, as for a disabled edit, falls through to the default colours.
            if (const LRESULT brush = colourStatic(look::kForm1, control, reinterpret_cast<HDC>(w), text)) return brush;
            break;
        }
        case WM_DESTROY:
            TMonitor->setEnabled(false);
            // Makes GetMessageW in WinMain return 0, which ends the program's loop.
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY: {
            // The last message a window gets: window_ is cleared so the destructor does not
            // destroy it again, while the copy still serves the default handling.
            HWND gone = window_;
            window_ = nullptr;
            return DefWindowProcW(gone, message, w, l);
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, w, l);
}

}  // namespace configurator::win32
