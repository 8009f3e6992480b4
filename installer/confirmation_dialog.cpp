/*
 * Builds a modal message box, runs it and turns the way it closed into a number. The optional
 * check box is read only after exec() returns, and its procedure runs before the result goes back
 * to the caller.
 */
#include "confirmation_dialog.h"

#include <QCheckBox>
#include <QMessageBox>

namespace installer {

std::uint16_t MessageDlgCheck(const std::string &MSG, desktop::MessageType ATYPE, desktop::ButtonSet ABUTTONS,
                              std::int32_t HELPCTX, int DEFBUTTON, bool PORTUGUES, bool CHECAR,
                              const std::string &MSGCHECK, const std::function<void()> &FUNCAO, QWidget *parent) {
    QString text = QString::fromUtf8(MSG);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::unique_ptr<QMessageBox> dialog = desktop::createMessageDialog(
        parent, ATYPE, text, ABUTTONS, DEFBUTTON, PORTUGUES ? desktop::Captions::Portuguese : desktop::Captions::Platform);
    dialog->setProperty("helpContext", HELPCTX);
    QCheckBox *check = nullptr;
    if (CHECAR) {
        // The dialog owns the box and lays it out under the message.
        check = new QCheckBox(QString::fromUtf8(MSGCHECK));
        check->setChecked(false);
        dialog->setCheckBox(check);
    }
    dialog->exec();
    const int result = desktop::modalResultOf(*dialog);
    // The button pressed plays no part: a ticked box runs FUNCAO after No as well as Yes. An empty
    // FUNCAO is skipped, since calling it would throw.
    if (check != nullptr && check->isChecked() && FUNCAO) FUNCAO();
    return static_cast<std::uint16_t>(result);
}

}  // namespace installer
