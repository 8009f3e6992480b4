// Win32 windows from the shared descriptions: text conversion, colours and fonts, the
// window class, and each described control as the system's own control.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "window_description.h"

namespace desktop::win32 {

std::wstring widen(const char *utf8);
std::wstring widen(const std::string &utf8);
std::string narrow(const wchar_t *wide);
// A window's or control's text, UTF-8.
std::string textOf(HWND window);

COLORREF colourOf(description::Rgb rgb);
// The caller owns the font (DeleteObject).
HFONT fontOf(const description::Font &font);

// Registers `className` with `procedure`, once per process; false when the system refuses.
bool registerClass(const char *className, WNDPROC procedure, HBRUSH background = nullptr);

// A top-level window of the description's class, sized so that its client area is the
// described one (a caption and a frame when it has a caption, a popup without), centred on
// the work area, not yet shown. `owner` is handed to the class's procedure in WM_NCCREATE.
HWND createTopLevel(const description::Window &window, void *owner, HWND ownerWindow = nullptr,
                    DWORD extraStyle = 0);

// The object stored with a window by createTopLevel.
template <typename Owner>
Owner *ownerOf(HWND window, UINT message, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto *owner = static_cast<Owner *>(reinterpret_cast<CREATESTRUCTW *>(l)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
        return owner;
    }
    return reinterpret_cast<Owner *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The system's control for a described one, a child of `parent` with the described
// identifier, text, geometry, font (`font`, when given, else the system's dialog face),
// choices, visibility and state. A control inside a group box is placed by the group's
// position. Its name is kept as the window property "Name" (see controlName) so that tests
// and tools find it by name.
HWND createControl(HWND parent, const description::Window &window, const description::Control &control,
                   HFONT font = nullptr);
// Where a control sits in its window's client area: its own place plus the corner of each
// group box it sits in, however deep.
POINT originOf(const description::Window &window, const description::Control &control);

// Every control of the description, in order; fonts are made per control and owned by the
// returned set.
class Controls {
public:
    Controls() = default;
    Controls(const Controls &) = delete;
    Controls &operator=(const Controls &) = delete;
    ~Controls();
    void create(HWND parent, const description::Window &window);
    HWND operator[](const char *name) const;  // null when there is none
    HWND byId(int id) const;

private:
    const description::Window *window_ = nullptr;
    HWND parent_ = nullptr;
    std::vector<HFONT> fonts_;
};

// The name kept with a control by createControl; empty for another window.
std::string controlName(HWND control);
// The child of `parent` (any depth) whose name is `name`, or null.
HWND findByName(HWND parent, const char *name);

// Drop-down helpers: the selected item's text (empty when none) and selection by index.
std::string dropDownText(HWND dropDown);
void selectDropDown(HWND dropDown, int index);

// A brush of `rgb` kept for the program's life (one per colour): controls ask for their
// brush on every paint.
HBRUSH solidBrush(description::Rgb rgb);

// Answers WM_CTLCOLORSTATIC / WM_CTLCOLOREDIT / WM_CTLCOLORBTN for described controls with
// a text or background colour; returns null for the system's default handling.
HBRUSH colourControl(const description::Window &window, HWND control, HDC dc);

}  // namespace desktop::win32
