// The drawer tester's two windows, written once: names, texts, sizes, colours and fonts
// that the Qt windows on Linux and the Win32 windows on Windows both build from.
#pragma once

#include "../desktop/window_description.h"

namespace tillbell::description {

using desktop::description::Control;
using desktop::description::ControlKind;
using desktop::description::Font;
using desktop::description::Geometry;
using desktop::description::kBlack;
using desktop::description::kLime;
using desktop::description::kRed;
using desktop::description::kWhite;
using desktop::description::Rgb;
using desktop::description::Window;

// The main window. Its background is the desktop's colour; the X desktop has no colour of
// its own to take, so the Qt window uses the black that a desktop behind a picture reports.
inline constexpr Control kButton1{
    ControlKind::Button, "Button1", 101, "Abrir Gaveta", {30, 16, 264, 161}, {nullptr, 28, true, false}};
inline constexpr Control kLabel1{ControlKind::Label,  "Label1",    102, " Impressora localizada e iniciada",
                                 {8, 196, 308, 28},   {nullptr, 16, true, true}, &kLime, nullptr, {}, nullptr, false};
inline constexpr Control kGavetaControls[] = {kButton1, kLabel1};
inline constexpr Window kGaveta{"TF_Gaveta", "F_Gaveta", "Teste de gaveta", 324, 242, &kBlack, kGavetaControls, true};
inline constexpr Rgb kLabel1Found = kLime;
inline constexpr const char *kLabel1NotFoundText = "Impressora Não localizada!!";
inline constexpr Rgb kLabel1NotFound = kRed;

// The warning window: borderless, centred on the desktop; its label fills it.
inline constexpr Control kLWarning{
    ControlKind::Label, "L_Warning", 201, "GAVETA ABERTA", {0, 0, 905, 262}, {"Arial Black", 64, true, true}, &kBlack};
inline constexpr Control kWarningControls[] = {kLWarning};
inline constexpr Window kWarning{"TF_Warning", "F_Warning", nullptr, 905, 262, &kRed, kWarningControls};
inline constexpr Rgb kWarningText = kBlack;
inline constexpr Rgb kWarningBlink = kWhite;

}  // namespace tillbell::description
