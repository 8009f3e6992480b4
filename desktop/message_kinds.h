// What a message dialog of the desktop tools is, whatever draws it: its type (icon and
// title), its buttons with their Portuguese captions, and the modal result each button
// ends the dialog with. The Qt dialog on Linux and the Win32 dialog on Windows both read
// these tables, so that a caption or a result is written once.
#pragma once

namespace desktop {

// The value is what callers pass; the title of each is given by dialogTitle().
enum class MessageType { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

// Buttons as a bit set, bit n for kind n (Yes + No is 3, Yes + No + Abort is 19).
enum Button : unsigned {
    Yes = 1u << 0,
    No = 1u << 1,
    Ok = 1u << 2,
    Cancel = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
    All = 1u << 7,
    NoToAll = 1u << 8,
    YesToAll = 1u << 9,
    Help = 1u << 10,
    Close = 1u << 11,
};
using ButtonSet = unsigned;

// What a dialog ends with. Closing it without a button (Esc, the close box) gives the
// result of its escape button (escapeResultOf), or mrNone without one.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11,
    mrHelp = 12,
};

struct ButtonKind {
    Button bit;
    const char *caption;  // UTF-8, '&' before the access key
    ModalResult result;
};

// In the order the dialogs lay them out.
inline constexpr ButtonKind kButtonKinds[] = {
    {Yes, "&Sim", mrYes},
    {No, "&Não", mrNo},
    {Ok, "&OK", mrOk},
    {Cancel, "Cancelar", mrCancel},
    {Abort, "Abortar", mrAbort},
    {Retry, "&Repetir", mrRetry},
    {Ignore, "&Ignorar", mrIgnore},
    {All, "&Todos", mrAll},
    {NoToAll, "Não p/&Todos", mrNoToAll},
    {YesToAll, "Sim p/&Todos", mrYesToAll},
    {Help, "A&juda", mrHelp},
    {Close, "&Fechar", mrClose},
};

// "Aviso", "Erro", "Informação", "Confirmação" (UTF-8); empty for Custom.
constexpr const char *dialogTitleUtf8(MessageType type) {
    switch (type) {
        case MessageType::Warning: return "Aviso";
        case MessageType::Error: return "Erro";
        case MessageType::Information: return "Informação";
        case MessageType::Confirmation: return "Confirmação";
        case MessageType::Custom: break;
    }
    return "";
}

// The result that Esc and the close box give: Cancel's, else No's, else that of a lone
// button, else mrNone.
constexpr int escapeResultOf(ButtonSet buttons) {
    if ((buttons & Cancel) != 0) return mrCancel;
    if ((buttons & No) != 0) return mrNo;
    for (const ButtonKind &kind : kButtonKinds) {
        if (buttons == kind.bit) return kind.result;
    }
    return mrNone;
}

}  // namespace desktop
