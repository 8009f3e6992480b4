// The driver installer's window, described once: the Qt window on Linux and the Win32
// window on Windows are both built from these constants, and its two pictures are painted
// from the shapes below by each front end.
#pragma once

#include <span>

#include "../desktop/window_description.h"

namespace varaset::description {

using namespace desktop::description;

// Shared by the two buttons, so their captions keep the same lettering.
inline constexpr Font kBold{nullptr, 0, true, false};

// Lines end in a bare LF; the Win32 window turns each into CR LF before it fills the memo. Within
// a paragraph the literals are joined as they stand, so each piece needs its trailing space. Term
// 4 quotes the captions of CB_IAgree and BtnInstalar, which must change along with it.
inline constexpr const char *kTerms =
    "TERMOS DE INSTALAÇÃO DO DRIVER DA IMPRESSORA MTX-R410\n"
    "\n"
    "1. Este programa instala no computador o driver da impressora térmica de recibos MTX-R410, "
    "cria a porta de impressão da impressora e adiciona uma impressora chamada "
    "\"Vorn Printer MTX-R410\".\n"
    "\n"
    "2. A instalação altera a configuração do sistema e precisa de permissão de administrador. "
    "Os arquivos do driver são copiados para as pastas do sistema e permanecem instalados até "
    "que sejam removidos.\n"
    "\n"
    "3. O driver é fornecido como está, para uso com a impressora MTX-R410. O fabricante não se "
    "responsabiliza por perdas decorrentes do uso do driver com outros equipamentos ou de sua "
    "modificação.\n"
    "\n"
    "4. Ao marcar \"Eu Aceito\" e clicar em \"Instalar\", você declara que leu e aceita estes "
    "termos.\n";

// The third value is the control's id, by which the Win32 window tells the buttons apart, so it
// must be unique in the form. The geometry is x, y, width and height, and its size is also that of
// the painted picture.
inline constexpr Control kImage1{ControlKind::Picture, "Image1", 101, nullptr, {16, 16, 120, 120}};
// The height of 170 leaves room for the receipt's outline, whose torn edge reaches down to 168.
inline constexpr Control kImage2{ControlKind::Picture, "Image2", 102, nullptr, {16, 150, 120, 170}};
// The right edge is 152 + 509 = 661, the same as that of BntCancelar (557 + 104).
inline constexpr Control kGroupBox1{ControlKind::GroupBox, "GroupBox1", 103, "Termos de Instalação do Driver",
                                    {152, 8, 509, 330}};
// The position counts from the group box named at the end: 10 + 489 leaves 10 of its 509 at the
// right, and 26 + 294 leaves 10 of its 330 at the bottom.
inline constexpr Control kMemo1{ControlKind::Memo, "Memo1", 104, kTerms, {10, 26, 489, 294}, kSystemFont, nullptr,
                                &kWhite, {}, "GroupBox1"};
// The tick is kept by the control alone; the click handler reads it back from there.
inline constexpr Control kCB_IAgree{ControlKind::CheckBox, "CB_IAgree", 105, "Eu Aceito", {162, 346, 200, 24}};
inline constexpr Control kLabel1{ControlKind::Label, "Label1", 106,
                                 "Se o Cabo USB estiver conectado, Ligue a impressora.", {162, 374, 499, 20}};
// This button follows the tick in CB_IAgree: the click handler there enables or disables it.
inline constexpr Control kBtnInstalar{ControlKind::Button, "BtnInstalar", 107, "Instalar", {441, 404, 104, 34}, kBold,
                                      nullptr, nullptr, {}, nullptr, true, false};
// It starts 12 to the right of BtnInstalar, which ends at 441 + 104 = 545.
inline constexpr Control kBntCancelar{ControlKind::Button, "BntCancelar", 108, "Cancelar", {557, 404, 104, 34}, kBold};

// The group box stands before the memo that names it as parent. The entries are copies, and the
// Win32 window finds the created controls by name, so names must be unique too.
inline constexpr Control kForm1Controls[] = {kImage1, kImage2, kGroupBox1, kMemo1, kCB_IAgree,
                                             kLabel1, kBtnInstalar, kBntCancelar};

// The size leaves a margin of 16 beyond the buttons: 661 + 16 = 677 across and 404 + 34 + 16 = 454
// down.
inline constexpr Window kForm1{"TForm1", "Form1", "Instalador  - Driver MTX-R410", 677, 454, nullptr, kForm1Controls};

// The cancel question and the dialogs' titles and texts beyond the installation's own.
inline constexpr const char *kCancelTitle = "Varaset";
// Asked by the cancel button; only a yes closes the window.
inline constexpr const char *kCancelQuestion = "Você tem certeza que deseja cancelar a instalação?";
inline constexpr const char *kSuccessTitle = "Instalação Concluída";
inline constexpr const char *kFailureTitle = "Erro na Instalação";

// The artwork, as shapes on a transparent picture of the control's size.
struct Point {
    // Counted from the picture's top left corner, not the window's.
    int x, y;
};

// The kind decides which fields of a Shape are read: a polygon uses its points and no box, the
// others use the box, and only the rounded rectangle uses the radius.
enum class ShapeKind { Rectangle, RoundedRectangle, Ellipse, Polygon };

// The defaults let a shape leave out the fields its kind does not read. The span only refers to
// its points, so they must live in an array that outlasts the shape, as kReceiptOutline does.
struct Shape {
    ShapeKind kind;
    Rgb colour;
    Geometry box{};                     // rectangles and ellipses
    int radius = 0;                     // a rounded rectangle's corners
    std::span<const Point> points{};    // a polygon's corners
};

inline constexpr Rgb kPaper{0xF5, 0xF5, 0xF0};
inline constexpr Rgb kInk{0x40, 0x40, 0x40};
inline constexpr Rgb kCase{0x2B, 0x3A, 0x4A};
inline constexpr Rgb kSlot{0x10, 0x10, 0x10};
inline constexpr Rgb kLamp{0x3C, 0xC8, 0x5A};

// Image1: the printer with a receipt coming out.
inline constexpr Shape kPrinterShapes[] = {
    {ShapeKind::Rectangle, kPaper, {34, 8, 52, 50}},
    {ShapeKind::Rectangle, kInk, {40, 16, 40, 3}},
    {ShapeKind::Rectangle, kInk, {40, 24, 40, 3}},
    {ShapeKind::Rectangle, kInk, {40, 32, 40, 3}},
    {ShapeKind::Rectangle, kInk, {40, 40, 40, 3}},
    {ShapeKind::Rectangle, kInk, {40, 48, 40, 3}},
    {ShapeKind::RoundedRectangle, kCase, {10, 50, 100, 58}, 10},
    {ShapeKind::Rectangle, kSlot, {28, 56, 64, 5}},
    {ShapeKind::Ellipse, kLamp, {92, 90, 8, 8}},
};

// Image2: a receipt with its torn edge, its lines and a barcode.
inline constexpr Point kReceiptOutline[] = {{20, 0},   {100, 0},  {100, 160}, {92, 168}, {84, 160},
                                            {76, 168}, {68, 160}, {60, 168},  {52, 160}, {44, 168},
                                            {36, 160}, {28, 168}, {20, 160}};
// Shapes are painted in order, so the paper must come first or it would cover the rest. The text
// lines are 12 apart, 40 and 60 wide in turn; the bars start every 4 pixels from x = 30, 1 and 2
// wide in turn, and end at 122 + 24 = 146, above the torn edge at 160.
inline constexpr Shape kReceiptShapes[] = {
    {ShapeKind::Polygon, kPaper, {}, 0, kReceiptOutline},
    {ShapeKind::Rectangle, kInk, {30, 14, 40, 4}},
    {ShapeKind::Rectangle, kInk, {30, 26, 60, 4}},
    {ShapeKind::Rectangle, kInk, {30, 38, 40, 4}},
    {ShapeKind::Rectangle, kInk, {30, 50, 60, 4}},
    {ShapeKind::Rectangle, kInk, {30, 62, 40, 4}},
    {ShapeKind::Rectangle, kInk, {30, 74, 60, 4}},
    {ShapeKind::Rectangle, kInk, {30, 86, 40, 4}},
    {ShapeKind::Rectangle, kInk, {30, 98, 60, 4}},
    {ShapeKind::Rectangle, kInk, {30, 122, 1, 24}},
    {ShapeKind::Rectangle, kInk, {34, 122, 2, 24}},
    {ShapeKind::Rectangle, kInk, {38, 122, 1, 24}},
    {ShapeKind::Rectangle, kInk, {42, 122, 2, 24}},
    {ShapeKind::Rectangle, kInk, {46, 122, 1, 24}},
    {ShapeKind::Rectangle, kInk, {50, 122, 2, 24}},
    {ShapeKind::Rectangle, kInk, {54, 122, 1, 24}},
    {ShapeKind::Rectangle, kInk, {58, 122, 2, 24}},
    {ShapeKind::Rectangle, kInk, {62, 122, 1, 24}},
    {ShapeKind::Rectangle, kInk, {66, 122, 2, 24}},
    {ShapeKind::Rectangle, kInk, {70, 122, 1, 24}},
    {ShapeKind::Rectangle, kInk, {74, 122, 2, 24}},
    {ShapeKind::Rectangle, kInk, {78, 122, 1, 24}},
    {ShapeKind::Rectangle, kInk, {82, 122, 2, 24}},
    {ShapeKind::Rectangle, kInk, {86, 122, 1, 24}},
};

// The control gives the picture its size and the name under which it is shown. It is held by
// reference, so it must be a lasting object such as the constants above.
struct Picture {
    const Control &control;
    std::span<const Shape> shapes;
};

// A new picture needs its control in kForm1Controls as well as an entry here, because the window
// looks the control up by name.
inline constexpr Picture kPictures[] = {{kImage1, kPrinterShapes}, {kImage2, kReceiptShapes}};

}  // namespace varaset::description
