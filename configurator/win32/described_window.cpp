/*
 * Builds the child controls of a window from its description and finds them again by their
 * described names. DescribedControls::create must run first, since it stores the description and
 * the parent that the lookups by name and the enabling of groups rely on. The free functions serve
 * the window procedures and fields: one picks the colours for static controls, two convert text
 * between the controls' UTF-16 and Latin-1 bytes.
 */
#include "win32/described_window.h"

#include "win32/window_kit.h"

namespace configurator::win32 {

namespace look = description;
namespace kit = desktop::win32;

namespace {

constexpr const wchar_t *kNameProperty = L"Name";

// Climbs from the control through its parents by name, so a control counts as inside itself. The
// climb ends at a control without a parent or with one the description does not hold.
bool inside(const look::Window &window, const look::Control &control, const char *group) {
    for (const look::Control *at = &control; at != nullptr;) {
        if (std::string(at->name) == group) return true;
        at = at->parent != nullptr ? look::findControl(window, at->parent) : nullptr;
    }
    return false;
}

// The kit's drop-downs take no typing; these do, with the same choices and place.
HWND createTypedDropDown(HWND parent, const look::Control &control, POINT origin, HFONT font) {
    const DWORD style = WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS |
                        (control.visible ? WS_VISIBLE : 0) | (control.enabled ? 0 : WS_DISABLED);
    // A combo box's creation height includes its dropped list, so the extra 200 is room for the
    // choices: a height of 21 asks for 221.
    HWND made = CreateWindowExW(
        0, L"COMBOBOX", L"", style, origin.x, origin.y, control.geometry.width, control.geometry.height + 200, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), GetModuleHandleW(nullptr), nullptr);
    if (made == nullptr) return nullptr;
    // The property holds the pointer, not a copy of the text, so the description's names must
    // outlive the control.
    SetPropW(made, kNameProperty, const_cast<char *>(control.name));
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const char *choice : control.choices) {
        SendMessageW(made, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kit::widen(choice).c_str()));
    }
    return made;
}

}  // namespace

// WM_SETFONT does not hand a font over to the control, so the fonts are deleted here. They must
// outlast the controls that draw with them.
DescribedControls::~DescribedControls() {
    for (HFONT font : fonts_) DeleteObject(font);
}

void DescribedControls::create(HWND parent, const look::Window &window, bool (*typed)(const char *),
                               bool (*underlined)(const char *)) {
    // Only the address is kept, so the description must live as long as this object.
    window_ = &window;
    parent_ = parent;
    for (const look::Control &control : window.controls) {
        HFONT font = kit::fontOf(control.font);
        if (underlined(control.name)) {
            // An existing font cannot be altered: its attributes are read, the underline is set,
            // and a new font replaces the deleted one.
            LOGFONTW face{};
            GetObjectW(font, sizeof face, &face);
            face.lfUnderline = TRUE;
            DeleteObject(font);
            font = CreateFontIndirectW(&face);
        }
        // Stored before the control is made, so the font is released even when creation fails.
        fonts_.push_back(font);
        HWND made = control.kind == look::ControlKind::DropDown && typed(control.name)
                        ? createTypedDropDown(parent, control, kit::originOf(window, control), font)
                        : kit::createControl(parent, window, control, font);
        if (made == nullptr) continue;
        if (control.kind == look::ControlKind::DropDown) {
            // The described text is the initial choice.
            const LRESULT index = SendMessageW(made, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(kit::widen(control.text).c_str()));
            // A described text that is not among the choices leaves the list without a selection.
            if (index != CB_ERR) SendMessageW(made, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        }
    }
}

// Goes from name to id to window; null before create, for an unknown name, or when the control
// could not be made.
HWND DescribedControls::operator[](const char *name) const {
    if (window_ == nullptr) return nullptr;
    const look::Control *control = look::findControl(*window_, name);
    return control != nullptr ? GetDlgItem(parent_, control->id) : nullptr;
}

void DescribedControls::setEnabled(const char *name, bool enabled) const {
    if (window_ == nullptr) return;
    for (const look::Control &control : window_->controls) {
        // The controls are children of the window and not of their group box, so disabling the box
        // alone would leave its contents usable.
        if (inside(*window_, control, name)) EnableWindow(GetDlgItem(parent_, control.id), enabled ? TRUE : FALSE);
    }
}

LRESULT colourStatic(const look::Window &window, HWND control, HDC dc, COLORREF textColour) {
    wchar_t kind[16] = {};
    GetClassNameW(control, kind, 16);
    // Windows sends WM_CTLCOLORSTATIC for disabled and read-only edits too; 0 tells the caller to
    // leave them to the default handling.
    if (lstrcmpiW(kind, L"Edit") == 0) return 0;
    SetTextColor(dc, textColour);
    SetBkMode(dc, TRANSPARENT);
    const look::Rgb background = window.background != nullptr ? *window.background : look::kWhite;
    return reinterpret_cast<LRESULT>(kit::solidBrush(background));
}

std::string latin1TextOf(HWND control) {
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(control, wide.data(), length + 1);
    // The copied length may be smaller than the one announced, and the terminator must not become
    // part of the text.
    wide.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    std::string bytes;
    bytes.reserve(wide.size());
    for (const wchar_t c : wide) bytes += c < 0x100 ? static_cast<char>(c) : '?';
    return bytes;
}

void setLatin1Text(HWND control, const std::string &bytes) {
    std::wstring wide;
    wide.reserve(bytes.size());
    // Through unsigned char first: where char is signed, 0xE7 would otherwise widen to 0xFFE7
    // instead of 0x00E7.
    for (const char c : bytes) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    SetWindowTextW(control, wide.c_str());
}

}  // namespace configurator::win32
