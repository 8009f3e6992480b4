// The modal message dialog of the desktop tools: a message type (icon and title), a set
// of buttons with Portuguese captions, a default button, and the button pressed as a
// modal result with the numbers the tools compare against.
#pragma once

#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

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
// result of its escape button (No or Cancel where shown), or mrNone without one.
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

// "Aviso", "Erro", "Informação", "Confirmação"; empty for Custom.
QString dialogTitle(MessageType type);

// Portuguese captions ("&Sim", "&Não", ...) and titles, or the platform's own.
enum class Captions { Portuguese, Platform };

// A dialog ready to run: the type's icon, the buttons in the platform's order, the button
// whose modal result is `defaultResult` focused (Enter presses it), and with Portuguese
// captions the type's title (the program's name otherwise, and for Custom). Each button
// carries its modal result; see modalResultOf().
std::unique_ptr<QMessageBox> createMessageDialog(QWidget *parent, MessageType type, const QString &text, ButtonSet buttons,
                                                  int defaultResult, Captions captions = Captions::Portuguese);
// The modal result of the button that closed `dialog` (see ModalResult).
int modalResultOf(const QMessageBox &dialog);

// Runs a dialog modally and returns its modal result. An empty `title` keeps the type's.
int messageDialog(QWidget *parent, const QString &title, const QString &text, MessageType type, ButtonSet buttons,
                  int defaultResult);
// A plain message with an OK button, titled with the program's name.
void showMessage(QWidget *parent, const QString &text);

}  // namespace desktop
