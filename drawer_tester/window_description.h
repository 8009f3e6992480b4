// The drawer tester's two windows, written once: names, texts, sizes, colours and fonts
// that the Qt windows on Linux and the Win32 windows on Windows both build from.
#pragma once

#include <cstdint>

namespace tillbell::description {

struct Rgb {
    std::uint8_t red, green, blue;
};

struct Geometry {
    int x, y, width, height;
};

// `family` null: the system's own face.
struct Font {
    const char *family;
    int pixelHeight;
    bool bold;
    bool italic;
};

struct Control {
    const char *name;  // the control's name, and its identifier where the system has one
    int id;            // the Win32 control identifier
    const char *text;  // UTF-8
    Geometry geometry;
    Font font;
};

struct Window {
    const char *className;  // the window's class
    const char *name;       // the instance
    const char *caption;    // UTF-8; null for a borderless window
    int clientWidth, clientHeight;
    Rgb background;
    // The system's desktop colour where the system has one, `background` otherwise.
    bool desktopColour;
};

inline constexpr Rgb kBlack{0x00, 0x00, 0x00};
inline constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
inline constexpr Rgb kLime{0x00, 0xFF, 0x00};
inline constexpr Rgb kRed{0xFF, 0x00, 0x00};

// The main window. Its background is the desktop's colour; the X desktop has no colour of
// its own to take, so the Qt window uses the black that a desktop behind a picture reports.
inline constexpr Window kGaveta{"TF_Gaveta", "F_Gaveta", "Teste de gaveta", 324, 242, kBlack, true};
inline constexpr Control kButton1{"Button1", 101, "Abrir Gaveta", {30, 16, 264, 161}, {nullptr, 28, true, false}};
inline constexpr Control kLabel1{
    "Label1", 102, " Impressora localizada e iniciada", {8, 196, 308, 28}, {nullptr, 16, true, true}};
inline constexpr Rgb kLabel1Found = kLime;
inline constexpr const char *kLabel1NotFoundText = "Impressora Não localizada!!";
inline constexpr Rgb kLabel1NotFound = kRed;

// The warning window: borderless, centred on the desktop; its label fills it.
inline constexpr Window kWarning{"TF_Warning", "F_Warning", nullptr, 905, 262, kRed, false};
inline constexpr Control kLWarning{"L_Warning", 201, "GAVETA ABERTA", {0, 0, 905, 262}, {"Arial Black", 64, true, true}};
inline constexpr Rgb kWarningText = kBlack;
inline constexpr Rgb kWarningBlink = kWhite;

}  // namespace tillbell::description
