// The modal message dialog of the desktop tools on Qt: a message type (icon and title), a
// set of buttons with Portuguese captions, a default button, and the button pressed as a
// modal result with the numbers the tools compare against (message_kinds.h).
#pragma once

#include <QString>

#include <memory>

#include "message_kinds.h"

class QMessageBox;
class QWidget;

namespace desktop {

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
