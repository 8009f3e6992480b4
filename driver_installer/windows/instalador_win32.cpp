/*
 * Shows the installer's window and runs the installation from it. create() registers the class,
 * makes the window and its controls, then fills in the terms and the pictures before anything is
 * shown. From then on procedure() finds the form that owns the window and handle() passes clicks
 * to the three handlers. The installation runs on the window's own thread, so no message is
 * handled while a step works. Destroying the window, by either button's path, ends the message
 * loop.
 */
#include "windows/instalador_win32.h"

#include <optional>
#include <string>

#include "event_loop.h"
#include "installation.h"
#include "win32/message_dialog.h"
#include "window_description.h"

namespace varaset::win32 {

namespace look = description;

namespace {

// An edit control breaks lines at CR LF only.
std::string withCarriageReturns(const char *text) {
    std::string lines;
    for (const char *c = text; *c != '\0'; ++c) {
        // A line end that already has its CR is left alone; the test for the first character keeps
        // c[-1] from reading before the text.
        if (*c == '\n' && (c == text || c[-1] != '\r')) lines.push_back('\r');
        lines.push_back(*c);
    }
    return lines;
}

// The caller owns the returned bitmap, which is null when the system cannot make one.
HBITMAP paintedPicture(const look::Picture &picture) {
    const int width = picture.control.geometry.width;
    const int height = picture.control.geometry.height;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made to match the screen, not the new memory DC, which starts with a monochrome bitmap and
    // would give one without colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    if (bitmap == nullptr) {
        DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    // The bitmap has no transparency, so the button face colour stands in for the window behind
    // the shapes.
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (const look::Shape &shape : picture.shapes) {
        HBRUSH brush = desktop::win32::solidBrush(shape.colour);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        const look::Geometry &b = shape.box;
        // Without a pen GDI leaves the right and bottom edge out: one more makes the size.
        switch (shape.kind) {
            case look::ShapeKind::Rectangle: {
                // FillRect also leaves out the right and bottom edge but uses no pen, so the plain
                // sum is exact: x 40 and width 40 fill columns 40 to 79.
                RECT area{b.x, b.y, b.x + b.width, b.y + b.height};
                FillRect(dc, &area, brush);
                break;
            }
            case look::ShapeKind::RoundedRectangle:
                // RoundRect takes the width and height of the corner's ellipse, so a radius of 10
                // is passed as 20.
                RoundRect(dc, b.x, b.y, b.x + b.width + 1, b.y + b.height + 1, shape.radius * 2, shape.radius * 2);
                break;
            case look::ShapeKind::Ellipse: Ellipse(dc, b.x, b.y, b.x + b.width + 1, b.y + b.height + 1); break;
            case look::ShapeKind::Polygon: {
                std::vector<POINT> corners;
                for (const look::Point &point : shape.points) corners.push_back({point.x, point.y});
                Polygon(dc, corners.data(), static_cast<int>(corners.size()));
                break;
            }
        }
        SelectObject(dc, oldBrush);
    }
    SelectObject(dc, oldPen);
    // The bitmap has to leave the DC before a control can show it, since a bitmap can be selected
    // into one DC at a time.
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    return bitmap;
}

}  // namespace

TForm1::TForm1(const DriverPlatform &platform) : platform_(platform) {}

// The window goes first, so no control still shows a bitmap when it is deleted. After a normal
// close window_ is already null and only the bitmaps remain.
TForm1::~TForm1() {
    if (window_ != nullptr) DestroyWindow(window_);
    for (HBITMAP picture : pictures_) DeleteObject(picture);
}

bool TForm1::create(int show) {
    if (!desktop::win32::registerClass(look::kForm1.className, &TForm1::procedure)) return false;
    window_ = desktop::win32::createTopLevel(look::kForm1, this);
    if (window_ == nullptr) return false;
    controls_.create(window_, look::kForm1);
    // Sets the memo's text anew, because the description's terms hold bare LFs.
    SetWindowTextW(controls_[look::kMemo1.name], desktop::win32::widen(withCarriageReturns(look::kTerms)).c_str());
    showPictures();
    ShowWindow(window_, show);
    UpdateWindow(window_);
    return true;
}

void TForm1::showPictures() {
    for (const look::Picture &picture : look::kPictures) {
        HBITMAP bitmap = paintedPicture(picture);
        // A picture that cannot be made leaves its control empty; the installation does not depend
        // on it.
        if (bitmap == nullptr) continue;
        pictures_.push_back(bitmap);
        SendMessageW(controls_[picture.control.name], STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    }
}

void TForm1::CB_IAgreeClick() {
    const bool ticked = SendMessageW(controls_[look::kCB_IAgree.name], BM_GETCHECK, 0, 0) == BST_CHECKED;
    EnableWindow(controls_[look::kBtnInstalar.name], ticked ? TRUE : FALSE);
}

// No is the default answer, so a hasty Enter keeps the window open.
void TForm1::BntCancelarClick() {
    const int answer = desktop::win32::messageDialog(window_, look::kCancelTitle, look::kCancelQuestion,
                                                     desktop::MessageType::Confirmation, desktop::Yes | desktop::No,
                                                     desktop::mrNo);
    if (answer == desktop::mrYes) DestroyWindow(window_);
}

void TForm1::BtnInstalarClick() {
    HWND button = controls_[look::kBtnInstalar.name];
    // Carries the error's text out of the block, so the dialog opens after busy has been
    // destroyed.
    std::optional<std::string> failure;
    {
        desktop::BusyCursor busy;
        EnableWindow(button, FALSE);
        // Lets the window repaint with the button disabled before the installation holds up the
        // thread.
        desktop::processPendingMessages();
        try {
            installDriver(platform_);
        } catch (const std::exception &error) {
            failure = error.what();
        }
    }
    // The dialogs come with the normal cursor back: the work is over when they show.
    if (!failure) {
        desktop::win32::messageDialog(window_, look::kSuccessTitle, successText(), desktop::MessageType::Information,
                                      desktop::Ok, desktop::mrOk);
        EnableWindow(button, TRUE);
        DestroyWindow(window_);
        return;
    }
    desktop::win32::messageDialog(window_, look::kFailureTitle, *failure, desktop::MessageType::Error, desktop::Ok,
                                  desktop::mrOk);
    // After a failure the window stays open and the user can try again.
    EnableWindow(button, TRUE);
}

LRESULT CALLBACK TForm1::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    TForm1 *form = desktop::win32::ownerOf<TForm1>(window, message, l);
    if (form == nullptr) return DefWindowProcW(window, message, w, l);
    // Creation sends messages before createTopLevel returns, so window_ is set here for the
    // handlers that use it.
    if (message == WM_NCCREATE) form->window_ = window;
    return form->handle(window, message, w, l);
}

LRESULT TForm1::handle(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND:
            // For a control, the high word of w is the notification and the low word the id from
            // the description.
            if (HIWORD(w) == BN_CLICKED) {
                switch (LOWORD(w)) {
                    case look::kCB_IAgree.id: CB_IAgreeClick(); return 0;
                    case look::kBtnInstalar.id: BtnInstalarClick(); return 0;
                    case look::kBntCancelar.id: BntCancelarClick(); return 0;
                    default: break;
                }
            }
            break;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            // For these messages w is the control's DC and l its window. Without a brush the
            // system's own colours apply.
            if (HBRUSH brush = desktop::win32::colourControl(look::kForm1, reinterpret_cast<HWND>(l),
                                                             reinterpret_cast<HDC>(w))) {
                return reinterpret_cast<LRESULT>(brush);
            }
            break;
        case WM_DESTROY:
            // Cleared so that the destructor does not destroy the window a second time.
            window_ = nullptr;
            PostQuitMessage(0);
            return 0;
        default: break;
    }
    return DefWindowProcW(window, message, w, l);
}

}  // namespace varaset::win32
