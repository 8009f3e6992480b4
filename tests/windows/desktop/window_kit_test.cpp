// Win32 windows built from a description: the window's class, caption and client size,
// each kind of control as the system's control with its identifier, name, text, place,
// font and choices, and the colours a described control asks for.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "dialog_driver.h"
#include "win32/window_kit.h"

namespace desktop::win32 {
namespace {

namespace look = description;

// A separate constant because the drop-down's description refers to it; the tests count on three
// entries with "180 mm/s" last.
constexpr const char *kSpeeds[] = {"100 mm/s", "150 mm/s", "180 mm/s"};
// One control of each kind plus the special cases: a hidden label, a button with its own font, a
// label with a colour and a group inside a group. A control that names a group gives its place
// relative to that group's corner, and each group is listed before the controls in it. The tests
// repeat these numbers, so change both together.
constexpr look::Control kControls[] = {
    {look::ControlKind::GroupBox, "GB_Speed", 10, "Velocidade", {8, 8, 200, 90}},
    {look::ControlKind::DropDown, "CB_Speed", 11, nullptr, {10, 20, 120, 23}, look::kSystemFont, nullptr, nullptr,
     kSpeeds, "GB_Speed"},
    {look::ControlKind::Button, "BtnSpeed", 12, "Aplicar", {10, 50, 80, 25}, {"Arial", 20, true, true}, nullptr,
     nullptr, {}, "GB_Speed"},
    {look::ControlKind::Label, "L_Status", 13, "Conectada", {220, 8, 150, 20}, look::kSystemFont, &look::kGreen},
    {look::ControlKind::Edit, "E_IP", 14, "192.168.0.10", {220, 40, 150, 23}},
    {look::ControlKind::CheckBox, "CB_Buzzer", 15, "Buzzer", {220, 70, 150, 20}},
    {look::ControlKind::Memo, "M_Report", 16, "linha", {8, 110, 362, 60}},
    {look::ControlKind::ProgressBar, "PB_Progress", 17, nullptr, {8, 180, 362, 16}},
    {look::ControlKind::Label, "L_Hidden", 18, "escondido", {8, 200, 100, 16}, look::kSystemFont, nullptr, nullptr, {},
     nullptr, false},
    {look::ControlKind::GroupBox, "GB_Inner", 19, "Dentro", {130, 14, 66, 70}, look::kSystemFont, nullptr, nullptr, {},
     "GB_Speed"},
    {look::ControlKind::Label, "L_Inner", 20, "x", {6, 20, 20, 16}, look::kSystemFont, nullptr, nullptr, {}, "GB_Inner"},
};
// 380 by 220 is the client area, without the caption and borders.
constexpr look::Window kWindow{"TKitTestForm", "F_KitTest", "Janela de teste", 380, 220, nullptr, kControls};

// For WM_CTLCOLORSTATIC `w` carries the device context and `l` the control's handle, and the brush
// returned paints the background. Labels send it, and so do read-only edits such as the memo.
// Without a brush the message goes on to DefWindowProcW, which keeps the system's colours.
LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_CTLCOLORSTATIC) {
        if (HBRUSH brush = colourControl(kWindow, reinterpret_cast<HWND>(l), reinterpret_cast<HDC>(w))) {
            return reinterpret_cast<LRESULT>(brush);
        }
    }
    return DefWindowProcW(window, message, w, l);
}

std::wstring className(HWND window) {
    // Zero-filled, so a failed call gives an empty string; a longer class name would be cut at 63
    // characters.
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The control's rectangle in the client coordinates of `parent`, however many groups lie between
// them. The two mapped points are the rectangle's corners.
RECT placeIn(HWND parent, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// Builds the described window anew for each test. When the tests share a process, registerClass
// meets a name it has registered before and still has to return true.
class WindowKit : public testing::Test {
protected:
    // The class must exist before the window and the window before its controls. It is shown last,
    // and has to be, because IsWindowVisible is true for a control only while its parents are
    // visible too.
    void SetUp() override {
        ASSERT_TRUE(registerClass(kWindow.className, procedure));
        window_ = createTopLevel(kWindow, nullptr);
        ASSERT_NE(window_, nullptr);
        controls_.create(window_, kWindow);
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
    }
    // Destroying the window destroys its child controls with it.
    void TearDown() override { DestroyWindow(window_); }

    HWND window_ = nullptr;
    Controls controls_;
};

TEST_F(WindowKit, TheWindowHasTheDescribedClassCaptionAndClientSize) {
    EXPECT_EQ(className(window_), L"TKitTestForm");
    EXPECT_EQ(textOf(window_), "Janela de teste");
    RECT client{};
    GetClientRect(window_, &client);
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    EXPECT_EQ(client.right, 380);
    EXPECT_EQ(client.bottom, 220);
}

TEST_F(WindowKit, EachControlIsTheSystemsControlWithItsIdNameTextAndPlace) {
    struct Expected {
        const char *name;
        const wchar_t *className;
        LONG kindStyle;  // the bits that tell the kind apart within its class
        LONG kindMask;
    };
    // The mask picks the style bits compared. For the combo box 3 covers the two type bits, the
    // edit must lack ES_MULTILINE, and the progress bar's mask of 0 leaves its class as the whole
    // check.
    for (const Expected &e : {Expected{"GB_Speed", L"Button", BS_GROUPBOX, BS_TYPEMASK},
                              Expected{"BtnSpeed", L"Button", BS_PUSHBUTTON, BS_TYPEMASK},
                              Expected{"CB_Buzzer", L"Button", BS_AUTOCHECKBOX, BS_TYPEMASK},
                              Expected{"CB_Speed", L"ComboBox", CBS_DROPDOWNLIST, 3},
                              Expected{"L_Status", L"Static", SS_LEFT, SS_TYPEMASK},
                              Expected{"E_IP", L"Edit", 0, ES_MULTILINE},
                              Expected{"M_Report", L"Edit", ES_MULTILINE | ES_READONLY, ES_MULTILINE | ES_READONLY},
                              Expected{"PB_Progress", L"msctls_progress32", 0, 0}}) {
        const look::Control *described = look::findControl(kWindow, e.name);
        ASSERT_NE(described, nullptr);
        HWND control = findByName(window_, e.name);
        ASSERT_NE(control, nullptr) << e.name;
        // The lookup through the window and the one through the Controls object must lead to the
        // same handle.
        EXPECT_EQ(control, controls_[e.name]);
        EXPECT_EQ(GetDlgCtrlID(control), described->id) << e.name;
        EXPECT_EQ(controlName(control), e.name);
        // Window class names ignore case, so the comparison does as well.
        EXPECT_EQ(_wcsicmp(className(control).c_str(), e.className), 0) << e.name;
        EXPECT_EQ(GetWindowLongW(control, GWL_STYLE) & e.kindMask, e.kindStyle) << e.name;
        // The drop-down and the progress bar are described without a text, and a null pointer
        // cannot be compared.
        if (described->text != nullptr) {
            EXPECT_EQ(textOf(control), described->text) << e.name;
        }
        EXPECT_TRUE(IsWindowVisible(control)) << e.name;
    }
    EXPECT_FALSE(IsWindowVisible(findByName(window_, "L_Hidden")));
    EXPECT_EQ(findByName(window_, "NoSuchControl"), nullptr);
    // Inside a group box a control is placed by the group's corner.
    const RECT button = placeIn(window_, controls_["BtnSpeed"]);
    EXPECT_EQ(button.left, 8 + 10);
    EXPECT_EQ(button.top, 8 + 50);
    EXPECT_EQ(button.right - button.left, 80);
    EXPECT_EQ(button.bottom - button.top, 25);
    // A group in a group: each enclosing corner counts.
    const RECT inner = placeIn(window_, controls_["L_Inner"]);
    // That is 144 across and 42 down, where the label's own place is 6 and 20.
    EXPECT_EQ(inner.left, 8 + 130 + 6);
    EXPECT_EQ(inner.top, 8 + 14 + 20);
}

TEST_F(WindowKit, ADropDownListsItsChoicesAndGivesTheSelectedText) {
    HWND speed = controls_["CB_Speed"];
    ASSERT_EQ(SendMessageW(speed, CB_GETCOUNT, 0, 0), 3);
    // Nothing is selected at first, which must read as an empty text and not as the first choice.
    EXPECT_EQ(dropDownText(speed), "");
    // The index counts from 0, so 2 is the third entry.
    selectDropDown(speed, 2);
    EXPECT_EQ(dropDownText(speed), "180 mm/s");
}

TEST_F(WindowKit, FontsAreTheDescribedFaceHeightAndStyle) {
    // Asks the control for the font it uses and reads back that font's description.
    auto fontOfControl = [](HWND control) {
        LOGFONTW face{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof face, &face);
        return face;
    };
    const LOGFONTW button = fontOfControl(controls_["BtnSpeed"]);
    EXPECT_EQ(std::wstring(button.lfFaceName), L"Arial");
    // A negative lfHeight asks for the height of the characters rather than of the whole cell, so
    // the described 20 becomes -20.
    EXPECT_EQ(button.lfHeight, -20);
    EXPECT_EQ(button.lfWeight, FW_BOLD);
    EXPECT_TRUE(button.lfItalic);
    // This label uses the system font, so just its plain style is checked and not its face or
    // size.
    const LOGFONTW label = fontOfControl(controls_["L_Status"]);
    EXPECT_EQ(label.lfWeight, FW_NORMAL);
    EXPECT_FALSE(label.lfItalic);
}

TEST_F(WindowKit, ADescribedTextColourIsWhatTheControlPaintsWith) {
    // Stands in for the context the system would pass with WM_CTLCOLORSTATIC; colourControl sets
    // the text colour on it and returns the background brush.
    HDC dc = GetDC(controls_["L_Status"]);
    EXPECT_NE(colourControl(kWindow, controls_["L_Status"], dc), nullptr);
    EXPECT_EQ(GetTextColor(dc), RGB(0x00, 0x80, 0x00));
    // A control without colours is left to the system.
    EXPECT_EQ(colourControl(kWindow, controls_["E_IP"], dc), nullptr);
    // A context has to be released with the same window it was taken from.
    ReleaseDC(controls_["L_Status"], dc);
}

}  // namespace
}  // namespace desktop::win32
