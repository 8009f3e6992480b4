// The tools' modal message dialog on Win32: the message type's icon and (in Portuguese)
// title, one button per requested kind with its Portuguese or the system's caption, the
// default button focused so that Enter presses it, an optional check box under the
// message, and the button pressed as a modal result (message_kinds.h). Esc and the close
// box give escapeResultOf(buttons).
#pragma once

#include <windows.h>

#include <string>

#include "message_kinds.h"

namespace desktop::win32 {

enum class Captions { Portuguese, Platform };

struct MessageDialogRequest {
    std::string title;  // UTF-8; empty: the type's Portuguese title, or the program's name
    std::string text;   // UTF-8; CR LF or LF breaks the line
    MessageType type = MessageType::Custom;
    ButtonSet buttons = Ok;
    int defaultResult = mrOk;
    Captions captions = Captions::Portuguese;
    bool checkBox = false;
    std::string checkBoxCaption;  // UTF-8
};

struct MessageDialogAnswer {
    int result = mrNone;
    bool checked = false;  // the check box was ticked when the dialog closed
};

// The window class of the dialog, so that tests find it: "TMessageForm".
inline constexpr const wchar_t *kMessageDialogClass = L"TMessageForm";

MessageDialogAnswer runMessageDialog(HWND parent, const MessageDialogRequest &request);
int messageDialog(HWND parent, const std::string &title, const std::string &text, MessageType type,
                  ButtonSet buttons, int defaultResult);
// A plain message with an OK button, titled with the program's name.
void showMessage(HWND parent, const std::string &text);

// The program's name as dialogs title it: the executable's name without ".exe".
std::string programName();

}  // namespace desktop::win32
