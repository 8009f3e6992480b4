#include "window_kit.h"

#include <commctrl.h>

#include <cstring>
#include <vector>

namespace desktop::win32 {

namespace look = description;

namespace {

constexpr const wchar_t *kNameProperty = L"Name";

// The names kept with controls; the strings live as long as the program (descriptions are
// constant data), so the property holds a pointer into them.
const char *storedName(HWND control) { return static_cast<const char *>(GetPropW(control, kNameProperty)); }

struct SystemClass {
    const wchar_t *name;
    DWORD style;
    DWORD extendedStyle;
};

SystemClass classOf(look::ControlKind kind) {
    switch (kind) {
        case look::ControlKind::Label: return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
        case look::ControlKind::Button: return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
        case look::ControlKind::DropDown:
            return {L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0};
        case look::ControlKind::Edit: return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case look::ControlKind::GroupBox: return {L"BUTTON", BS_GROUPBOX, 0};
        case look::ControlKind::CheckBox: return {L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0};
        case look::ControlKind::Memo:
            return {L"EDIT", WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, WS_EX_CLIENTEDGE};
        case look::ControlKind::ProgressBar: return {PROGRESS_CLASSW, 0, 0};
        case look::ControlKind::Picture: return {L"STATIC", SS_BITMAP | SS_CENTERIMAGE, 0};
    }
    return {L"STATIC", 0, 0};
}

bool sameName(const char *a, const char *b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

}  // namespace

std::wstring widen(const char *utf8) {
    if (utf8 == nullptr || *utf8 == '\0') return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), n);
    wide.resize(static_cast<std::size_t>(n - 1));
    return wide;
}

std::wstring widen(const std::string &utf8) { return widen(utf8.c_str()); }

std::string narrow(const wchar_t *wide) {
    if (wide == nullptr || *wide == L'\0') return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(n - 1));
    return utf8;
}

std::string textOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, wide.data(), length + 1);
    return narrow(wide.c_str());
}

COLORREF colourOf(look::Rgb rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

HFONT fontOf(const look::Font &font) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW face = metrics.lfMessageFont;
    if (font.family != nullptr) {
        const std::wstring family = widen(font.family);
        wcsncpy(face.lfFaceName, family.c_str(), LF_FACESIZE - 1);
        face.lfFaceName[LF_FACESIZE - 1] = L'\0';
    }
    if (font.pixelHeight > 0) face.lfHeight = -font.pixelHeight;
    face.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    face.lfItalic = font.italic ? TRUE : FALSE;
    face.lfQuality = ANTIALIASED_QUALITY;
    return CreateFontIndirectW(&face);
}

bool registerClass(const char *className, WNDPROC procedure, HBRUSH background) {
    const std::wstring name = widen(className);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name.c_str(), &existing)) return true;
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = procedure;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    kind.hbrBackground = background != nullptr ? background : reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    kind.lpszClassName = name.c_str();
    return RegisterClassExW(&kind) != 0;
}

HWND createTopLevel(const look::Window &window, void *owner, HWND ownerWindow, DWORD extraStyle) {
    const bool framed = window.caption != nullptr;
    const DWORD style = (framed ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX : WS_POPUP) | extraStyle;
    RECT frame{0, 0, window.clientWidth, window.clientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + (work.right - work.left - width) / 2;
    const int y = work.top + (work.bottom - work.top - height) / 2;
    const std::wstring title = widen(framed ? window.caption : window.name);
    return CreateWindowExW(0, widen(window.className).c_str(), title.c_str(), style, x, y, width, height, ownerWindow,
                           nullptr, GetModuleHandleW(nullptr), owner);
}

// Win32 group boxes are siblings, not parents, of what they frame.
POINT originOf(const look::Window &window, const look::Control &control) {
    POINT origin{control.geometry.x, control.geometry.y};
    const look::Control *inside = &control;
    for (int depth = 0; inside->parent != nullptr && depth < 16; ++depth) {
        const look::Control *group = look::findControl(window, inside->parent);
        if (group == nullptr) break;
        origin.x += group->geometry.x;
        origin.y += group->geometry.y;
        inside = group;
    }
    return origin;
}

HWND createControl(HWND parent, const look::Window &window, const look::Control &control, HFONT font) {
    const SystemClass system = classOf(control.kind);
    const POINT origin = originOf(window, control);
    DWORD style = WS_CHILD | system.style;
    if (control.visible) style |= WS_VISIBLE;
    if (!control.enabled) style |= WS_DISABLED;
    // A drop-down's height is that of its open list.
    const int height = control.kind == look::ControlKind::DropDown ? control.geometry.height + 200 : control.geometry.height;
    const std::wstring text = control.kind == look::ControlKind::Picture ? std::wstring() : widen(control.text);
    HWND made = CreateWindowExW(system.extendedStyle, system.name, text.c_str(), style, origin.x, origin.y,
                                control.geometry.width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), GetModuleHandleW(nullptr),
                                nullptr);
    if (made == nullptr) return nullptr;
    SetPropW(made, kNameProperty, const_cast<char *>(control.name));
    SendMessageW(made, WM_SETFONT,
                 reinterpret_cast<WPARAM>(font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))),
                 FALSE);
    if (control.kind == look::ControlKind::DropDown) {
        for (const char *choice : control.choices) {
            SendMessageW(made, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(choice).c_str()));
        }
    }
    if (control.kind == look::ControlKind::ProgressBar) SendMessageW(made, PBM_SETRANGE32, 0, 100);
    return made;
}

Controls::~Controls() {
    for (HFONT font : fonts_) DeleteObject(font);
}

void Controls::create(HWND parent, const look::Window &window) {
    window_ = &window;
    parent_ = parent;
    for (const look::Control &control : window.controls) {
        HFONT font = fontOf(control.font);
        fonts_.push_back(font);
        createControl(parent, window, control, font);
    }
}

HWND Controls::operator[](const char *name) const {
    if (window_ == nullptr) return nullptr;
    const look::Control *control = look::findControl(*window_, name);
    return control != nullptr ? GetDlgItem(parent_, control->id) : nullptr;
}

HWND Controls::byId(int id) const { return parent_ != nullptr ? GetDlgItem(parent_, id) : nullptr; }

std::string controlName(HWND control) {
    const char *name = storedName(control);
    return name != nullptr ? std::string(name) : std::string();
}

HWND findByName(HWND parent, const char *name) {
    struct Search {
        const char *name;
        HWND found;
    } search{name, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM l) -> BOOL {
            auto *s = reinterpret_cast<Search *>(l);
            if (sameName(storedName(child), s->name)) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string dropDownText(HWND dropDown) {
    const LRESULT index = SendMessageW(dropDown, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return {};
    const LRESULT length = SendMessageW(dropDown, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) return {};
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(dropDown, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    return narrow(text.data());
}

void selectDropDown(HWND dropDown, int index) { SendMessageW(dropDown, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

HBRUSH colourControl(const look::Window &window, HWND control, HDC dc) {
    const look::Control *described = nullptr;
    const char *name = storedName(control);
    if (name != nullptr) described = look::findControl(window, name);
    if (described == nullptr || (described->textColour == nullptr && described->backgroundColour == nullptr)) {
        return nullptr;
    }
    if (described->textColour != nullptr) SetTextColor(dc, colourOf(*described->textColour));
    if (described->backgroundColour != nullptr) {
        SetBkColor(dc, colourOf(*described->backgroundColour));
        return solidBrush(*described->backgroundColour);
    }
    SetBkMode(dc, TRANSPARENT);
    return window.background != nullptr ? solidBrush(*window.background) : GetSysColorBrush(COLOR_BTNFACE);
}

HBRUSH solidBrush(look::Rgb rgb) {
    static std::vector<std::pair<COLORREF, HBRUSH>> brushes;
    const COLORREF colour = colourOf(rgb);
    for (const auto &[known, brush] : brushes) {
        if (known == colour) return brush;
    }
    HBRUSH brush = CreateSolidBrush(colour);
    brushes.emplace_back(colour, brush);
    return brush;
}

}  // namespace desktop::win32
