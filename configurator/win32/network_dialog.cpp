#include "win32/network_dialog.h"

#include <commctrl.h>

#include "win32/message_dialog.h"
#include "win32/window_kit.h"

namespace configurator::win32 {

namespace look = description;
namespace kit = desktop::win32;

namespace {

bool noTypedDropDown(const char *) { return false; }
bool noUnderline(const char *) { return false; }

}  // namespace

NetworkDialog::~NetworkDialog() {
    if (window_ != nullptr) DestroyWindow(window_);
}

bool NetworkDialog::create(HWND mainWindow) {
    mainWindow_ = mainWindow;
    if (!kit::registerClass(look::kFNetWork.className, &NetworkDialog::procedure,
                            kit::solidBrush(*look::kFNetWork.background))) {
        return false;
    }
    window_ = kit::createTopLevel(look::kFNetWork, this, mainWindow);
    if (window_ == nullptr) return false;
    controls_.create(window_, look::kFNetWork, noTypedDropDown, noUnderline);
    SendMessageW(controls_[look::kIpIni], EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(kit::widen(ipHint()).c_str()));
    return true;
}

void NetworkDialog::show() {
    RECT main{};
    RECT own{};
    GetWindowRect(mainWindow_, &main);
    GetWindowRect(window_, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    const int x = (main.left + main.right - width) / 2;
    const int y = (main.top + main.bottom - height) / 2;
    SetWindowPos(window_, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

std::string NetworkDialog::fieldBytes(const char *name) const { return latin1TextOf(controls_[name]); }

void NetworkDialog::setFieldBytes(const char *name, const std::string &bytes) { setLatin1Text(controls_[name], bytes); }

void NetworkDialog::enableEditing() {
    controls_.setEnabled(look::kFieldsGroup, true);
    controls_.setEnabled(look::kSaveButton, true);
}

void NetworkDialog::showMessage(const std::string &text) { kit::showMessage(window_, text); }

LRESULT CALLBACK NetworkDialog::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    NetworkDialog *owner = kit::ownerOf<NetworkDialog>(window, message, l);
    if (owner == nullptr) return DefWindowProcW(window, message, w, l);
    if (message == WM_NCCREATE) owner->window_ = window;
    return owner->handle(message, w, l);
}

LRESULT NetworkDialog::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(w) == BN_CLICKED) {
                const int id = LOWORD(w);
                if (id == look::findControl(look::kFNetWork, look::kReadButton)->id) {
                    Button1Click(*this);
                    return 0;
                }
                if (id == look::findControl(look::kFNetWork, look::kSaveButton)->id) {
                    Button2Click(*this);
                    return 0;
                }
            }
            break;
        case WM_CTLCOLORSTATIC:
            if (const LRESULT brush =
                    colourStatic(look::kFNetWork, reinterpret_cast<HWND>(l), reinterpret_cast<HDC>(w), RGB(0, 0, 0))) {
                return brush;
            }
            break;
        case WM_CLOSE:
            ShowWindow(window_, SW_HIDE);
            return 0;
        case WM_NCDESTROY: {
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
