// The tools' message dialog as a real Win32 window under Wine: Portuguese or system
// captions and titles, the default button that Enter presses, what Esc and the close box
// give, and the check box read back after the dialog has closed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dialog_driver.h"
#include "win32/message_dialog.h"
#include "win32/window_kit.h"

namespace desktop::win32 {
namespace {

using desktop_test::childrenOf;
using desktop_test::DialogDriver;
using desktop_test::windowText;

// What the dialog showed, copied while it was open: its windows are gone once runMessageDialog
// returns, so the checks work on these strings.
struct Seen {
    std::wstring title;
    std::set<std::wstring> captions;
    std::wstring text;
    std::wstring focused;
};

// The captions of the push buttons as a set, so their order on screen is not checked.
std::set<std::wstring> pushButtonCaptions(HWND dialog) {
    std::set<std::wstring> captions;
    for (HWND button : childrenOf(dialog, L"Button")) {
        // Within the type bits BS_PUSHBUTTON is 0 and BS_DEFPUSHBUTTON is 1; check boxes and group
        // boxes have higher values and are left out.
        if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) captions.insert(windowText(button));
    }
    return captions;
}

// Searches everything of class Button, the check box included, and needs the exact caption with
// its "&". Gives nullptr when none matches.
HWND buttonCaptioned(HWND dialog, const std::wstring &caption) {
    for (HWND button : childrenOf(dialog, L"Button")) {
        if (windowText(button) == caption) return button;
    }
    return nullptr;
}

// Runs the dialog; `act` sees it shown and closes it.
MessageDialogAnswer run(const MessageDialogRequest &request, Seen &seen, std::function<void(HWND)> act) {
    // Built before the dialog runs, because runMessageDialog does not return until the dialog
    // closes. The driver's timer fires inside that modal loop, on this same thread, so the lambda
    // can use this function's locals by reference.
    DialogDriver driver(kMessageDialogClass, [&](HWND dialog) {
        seen.title = windowText(dialog);
        seen.captions = pushButtonCaptions(dialog);
        for (HWND label : childrenOf(dialog, L"Static")) {
            // Empty labels are skipped, and of several with text the last one is kept.
            if (!windowText(label).empty()) seen.text = windowText(label);
        }
        // GetFocus answers for the calling thread, which is the dialog's own here. It is read
        // before `act`, which may move the focus or close the window.
        seen.focused = windowText(GetFocus());
        act(dialog);
    });
    const MessageDialogAnswer answer = runMessageDialog(nullptr, request);
    EXPECT_TRUE(driver.acted()) << "the dialog never showed";
    return answer;
}

// SendMessageW returns after the click has been handled. The assertion leaves this helper alone,
// not the test that called it.
void press(HWND dialog, const std::wstring &caption) {
    HWND button = buttonCaptioned(dialog, caption);
    ASSERT_NE(button, nullptr) << "no button captioned the way the test expects";
    SendMessageW(button, BM_CLICK, 0, 0);
}

// Posted rather than sent, so the keys pass through the dialog's message loop, where Enter and Esc
// can be turned into button presses; a sent message would go straight to the window procedure.
// With no focus window the dialog itself gets them.
void key(HWND focusOwner, WPARAM virtualKey) {
    PostMessageW(GetFocus() != nullptr ? GetFocus() : focusOwner, WM_KEYDOWN, virtualKey, 0);
    PostMessageW(GetFocus() != nullptr ? GetFocus() : focusOwner, WM_KEYUP, virtualKey, 0);
}

// A confirmation request that the tests then adjust. `defaultResult` is a modal result such as
// mrYes, not a button bit such as Yes.
MessageDialogRequest question(ButtonSet buttons, int defaultResult) {
    MessageDialogRequest request;
    request.text = "Instala Pacote ?";
    request.type = MessageType::Confirmation;
    request.buttons = buttons;
    request.defaultResult = defaultResult;
    return request;
}

TEST(Win32MessageDialog, PortugueseCaptionsAndTheTypesTitle) {
    struct Case {
        MessageType type;
        const wchar_t *title;
    };
    for (const Case &c : {Case{MessageType::Warning, L"Aviso"}, Case{MessageType::Error, L"Erro"},
                          Case{MessageType::Information, L"Informação"},
                          Case{MessageType::Confirmation, L"Confirmação"}}) {
        // Yes is the default while the test clicks No, so mrNo can only come from the click.
        MessageDialogRequest request = question(Yes | No | Abort, mrYes);
        request.type = c.type;
        Seen seen;
        const MessageDialogAnswer answer = run(request, seen, [](HWND d) { press(d, L"&Não"); });
        EXPECT_EQ(answer.result, mrNo);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.captions, (std::set<std::wstring>{L"&Sim", L"&Não", L"Abortar"}));
        EXPECT_EQ(seen.text, L"Instala Pacote ?");
    }
}

TEST(Win32MessageDialog, EveryButtonEndsWithItsModalResult) {
    for (const ButtonKind &kind : kButtonKinds) {
        // Close joins each kind as the default button, so for the other kinds the expected result
        // differs from the default's.
        MessageDialogRequest request = question(kind.bit | Close, mrClose);
        if (kind.bit == Close) request.buttons = Close;
        Seen seen;
        const std::wstring caption = widen(kind.caption);
        const MessageDialogAnswer answer = run(request, seen, [&](HWND d) { press(d, caption); });
        EXPECT_EQ(answer.result, kind.result) << kind.caption;
    }
}

TEST(Win32MessageDialog, SystemCaptionsAndTheProgramsTitleWhenNotPortuguese) {
    // The type stays Confirmation, yet the title must be the program's name and not "Confirmação".
    MessageDialogRequest request = question(Yes | No, mrYes);
    request.captions = Captions::Platform;
    Seen seen;
    const MessageDialogAnswer answer = run(request, seen, [](HWND d) { press(d, L"&Yes"); });
    EXPECT_EQ(answer.result, mrYes);
    EXPECT_EQ(seen.captions, (std::set<std::wstring>{L"&Yes", L"&No"}));
    EXPECT_EQ(seen.title, widen(programName()));
    // Pins the name itself; the line above alone would pass even if programName() and the title
    // were both empty.
    EXPECT_EQ(programName(), "desktop_tests");
}

TEST(Win32MessageDialog, EnterPressesTheDefaultButton) {
    // Each of the three buttons takes its turn as the default, so a dialog that answered Enter
    // with its first button would fail.
    for (int defaultResult : {mrYes, mrNo, mrAbort}) {
        Seen seen;
        const MessageDialogAnswer answer =
            run(question(Yes | No | Abort, defaultResult), seen, [](HWND d) { key(d, VK_RETURN); });
        EXPECT_EQ(answer.result, defaultResult);
    }
    Seen seen;
    // The default is the second button here, and it must already hold the focus when the dialog
    // shows, before the key is posted.
    run(question(Yes | No, mrNo), seen, [](HWND d) { key(d, VK_RETURN); });
    EXPECT_EQ(seen.focused, L"&Não");
}

TEST(Win32MessageDialog, EscAndTheCloseBoxGiveTheEscapeButtonsResult) {
    struct Case {
        ButtonSet buttons;
        int expected;
    };
    // Cancel goes before No, as Yes, No and Cancel together give mrCancel, and a lone Ok serves as
    // the escape button. The default passed below is mrYes throughout, which none of the cases
    // expects.
    for (const Case &c : {Case{Yes | No, mrNo}, Case{Ok | Cancel, mrCancel}, Case{Ok, mrOk},
                          Case{Yes | No | Cancel, mrCancel}}) {
        Seen seen;
        // Two runs per case, since either way of leaving ends the dialog.
        EXPECT_EQ(run(question(c.buttons, mrYes), seen, [](HWND d) { key(d, VK_ESCAPE); }).result, c.expected);
        EXPECT_EQ(run(question(c.buttons, mrYes), seen, [](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); }).result,
                  c.expected);
    }
    // Without an escape button Esc leaves the dialog up; the close box ends it with no result.
    Seen seen;
    EXPECT_EQ(run(question(Yes | Abort, mrYes), seen,
                  [](HWND d) {
                      // Posted messages keep their order, so Esc is handled before the close. Had
                      // it pressed Yes or Abort, the result would not be mrNone.
                      key(d, VK_ESCAPE);
                      PostMessageW(d, WM_CLOSE, 0, 0);
                  })
                  .result,
              mrNone);
}

TEST(Win32MessageDialog, TheCheckBoxSitsUnderTheButtonsAndIsReadAfterTheDialogCloses) {
    // Both states are tried, so an answer that was fixed to one of them would fail.
    for (bool tick : {true, false}) {
        MessageDialogRequest request = question(Yes | No, mrYes);
        request.checkBox = true;
        request.checkBoxCaption = "Não perguntar novamente";
        Seen seen;
        RECT client{};
        RECT box{};
        RECT yes{};
        const MessageDialogAnswer answer = run(request, seen, [&](HWND d) {
            HWND check = buttonCaptioned(d, L"Não perguntar novamente");
            // On failure this leaves the lambda, not the test.
            ASSERT_NE(check, nullptr);
            EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
            // Measured here because the windows no longer exist after run() returns.
            GetClientRect(d, &client);
            GetWindowRect(check, &box);
            GetWindowRect(buttonCaptioned(d, L"&Sim"), &yes);
            // GetWindowRect gives screen coordinates; mapping the rectangle as two points turns
            // both corners into the dialog's client coordinates.
            MapWindowPoints(nullptr, d, reinterpret_cast<POINT *>(&box), 2);
            MapWindowPoints(nullptr, d, reinterpret_cast<POINT *>(&yes), 2);
            // Clicked like a user would, before the button that closes the dialog.
            if (tick) SendMessageW(check, BM_CLICK, 0, 0);
            press(d, L"&Sim");
        });
        EXPECT_EQ(answer.result, mrYes);
        // Comes from the answer, not from the control, which is gone by now.
        EXPECT_EQ(answer.checked, tick);
        EXPECT_EQ(box.left, 15);
        // The box's place follows the client area: one of 300 by 120 would put its top at 100 and
        // make it 290 wide.
        EXPECT_EQ(box.top, client.bottom - 20);
        EXPECT_EQ(box.right - box.left, client.right - 10);
        EXPECT_GE(box.top, yes.bottom);
    }
}

}  // namespace
}  // namespace desktop::win32
