// The words in which each tool describes its windows once, as constant data: the window's
// class, instance name, caption and client size, and each control's kind, name, Win32
// identifier, text, geometry, font, colours and choices. The Qt front end on Linux and the
// Win32 front end on Windows both build from a description; neither restates a text or a
// size. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <span>

namespace desktop::description {

struct Rgb {
    std::uint8_t red, green, blue;
};

inline constexpr Rgb kBlack{0x00, 0x00, 0x00};
inline constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
inline constexpr Rgb kLime{0x00, 0xFF, 0x00};
inline constexpr Rgb kRed{0xFF, 0x00, 0x00};
inline constexpr Rgb kGreen{0x00, 0x80, 0x00};
inline constexpr Rgb kYellow{0xFF, 0xFF, 0x00};
inline constexpr Rgb kBlue{0x00, 0x00, 0xFF};

struct Geometry {
    int x, y, width, height;
};

// `family` null: the system's own face; `pixelHeight` 0: the system's own size.
struct Font {
    const char *family;
    int pixelHeight;
    bool bold;
    bool italic;
};

inline constexpr Font kSystemFont{nullptr, 0, false, false};

enum class ControlKind {
    Label,       // static text
    Button,      // push button
    DropDown,    // drop-down list the user cannot type into
    Edit,        // one-line edit
    GroupBox,    // frame with a caption; controls may sit inside it
    CheckBox,    // two-state check box
    Memo,        // multi-line, read-only, scrolling text
    ProgressBar,
    Picture,     // a picture loaded by the front end
};

struct Control {
    ControlKind kind;
    const char *name;  // the control's name: Qt object name, Win32 window text key
    int id;            // the Win32 control identifier (unique within its window)
    const char *text;  // caption or initial text; null for none
    Geometry geometry; // in the client area of `parent`, or of the window
    Font font = kSystemFont;
    const Rgb *textColour = nullptr;        // null: the system's
    const Rgb *backgroundColour = nullptr;  // null: the parent's
    std::span<const char *const> choices{}; // a drop-down's items, in order
    const char *parent = nullptr;           // name of the group box it sits in; null: the window
    bool visible = true;
    bool enabled = true;
};

struct Window {
    const char *className;  // the window's class (Win32 class name, Qt class of record)
    const char *name;       // the instance's name
    const char *caption;    // null for a borderless window
    int clientWidth, clientHeight;
    const Rgb *background = nullptr;  // null: the system's window colour
    std::span<const Control> controls{};
    // The system's desktop colour where the system has one, `background` otherwise.
    bool desktopBackground = false;
};

// The control named `name` in `window`, or null.
constexpr const Control *findControl(const Window &window, const char *name) {
    for (const Control &control : window.controls) {
        const char *a = control.name;
        const char *b = name;
        while (*a != '\0' && *a == *b) ++a, ++b;
        if (*a == *b) return &control;
    }
    return nullptr;
}

}  // namespace desktop::description
