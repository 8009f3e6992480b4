/*
 * Builds a QMessageBox from a message type, a button set and a default result, runs it, and turns
 * the clicked button back into a number. One table ties each button bit to its Qt button, caption
 * and result. Creation walks the table once to choose the buttons and again to label and tag them.
 * The tag is a dynamic property on the button, read back after exec() returns.
 */
#include "message_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace desktop {

namespace {

struct ButtonKind {
    Button bit;
    QMessageBox::StandardButton standard;
    const char *caption;
    ModalResult result;
};

// "All" has no standard button of its own; Qt's "Save All" stands in for its place.
constexpr ButtonKind kButtons[] = {
    {Yes, QMessageBox::Yes, "&Sim", mrYes},
    {No, QMessageBox::No, "&Não", mrNo},
    {Ok, QMessageBox::Ok, "&OK", mrOk},
    {Cancel, QMessageBox::Cancel, "Cancelar", mrCancel},
    {Abort, QMessageBox::Abort, "Abortar", mrAbort},
    {Retry, QMessageBox::Retry, "&Repetir", mrRetry},
    {Ignore, QMessageBox::Ignore, "&Ignorar", mrIgnore},
    {All, QMessageBox::SaveAll, "&Todos", mrAll},
    {NoToAll, QMessageBox::NoToAll, "Não p/&Todos", mrNoToAll},
    {YesToAll, QMessageBox::YesToAll, "Sim p/&Todos", mrYesToAll},
    {Help, QMessageBox::Help, "A&juda", mrHelp},
    {Close, QMessageBox::Close, "&Fechar", mrClose},
};

// Written in createMessageDialog() and read in modalResultOf(); a button without it reads as 0,
// which is mrNone.
constexpr const char *kResultProperty = "modalResult";

QMessageBox::Icon iconOf(MessageType type) {
    switch (type) {
        case MessageType::Warning: return QMessageBox::Warning;
        case MessageType::Error: return QMessageBox::Critical;
        case MessageType::Information: return QMessageBox::Information;
        case MessageType::Confirmation: return QMessageBox::Question;
        case MessageType::Custom: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QString dialogTitle(MessageType type) {
    switch (type) {
        case MessageType::Warning: return QStringLiteral("Aviso");
        case MessageType::Error: return QStringLiteral("Erro");
        case MessageType::Information: return QStringLiteral("Informação");
        case MessageType::Confirmation: return QStringLiteral("Confirmação");
        case MessageType::Custom: break;
    }
    return {};
}

std::unique_ptr<QMessageBox> createMessageDialog(QWidget *parent, MessageType type, const QString &text,
                                                  ButtonSet buttons, int defaultResult, Captions captions) {
    auto dialog = std::make_unique<QMessageBox>(parent);
    dialog->setIcon(iconOf(type));
    dialog->setText(text);
    const QString title = captions == Captions::Portuguese ? dialogTitle(type) : QString();
    // dialogTitle() is empty for Custom, and platform captions skip it, so both cases end with the
    // program's name.
    dialog->setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
    QMessageBox::StandardButtons standard;
    for (const ButtonKind &kind : kButtons) {
        // A set of 19 (1 + 2 + 16) picks the Yes, No and Abort rows.
        if ((buttons & kind.bit) != 0) standard |= kind.standard;
    }
    // Qt creates the button objects here, so captions and results need a second pass over the
    // table.
    dialog->setStandardButtons(standard);
    for (const ButtonKind &kind : kButtons) {
        QAbstractButton *button = dialog->button(kind.standard);
        // Kinds left out of the set have no button object.
        if (button == nullptr) continue;
        if (captions == Captions::Portuguese) button->setText(QString::fromUtf8(kind.caption));
        button->setProperty(kResultProperty, static_cast<int>(kind.result));
        // A default result that matches no shown button leaves the choice of default to Qt.
        if (kind.result == defaultResult) {
            dialog->setDefaultButton(qobject_cast<QPushButton *>(button));
            button->setFocus();
        }
    }
    return dialog;
}

int modalResultOf(const QMessageBox &dialog) {
    const QAbstractButton *clicked = dialog.clickedButton();
    // No clicked button means the dialog ended without one, and the result is mrNone.
    return clicked != nullptr ? clicked->property(kResultProperty).toInt() : mrNone;
}

int messageDialog(QWidget *parent, const QString &title, const QString &text, MessageType type, ButtonSet buttons,
                  int defaultResult) {
    std::unique_ptr<QMessageBox> dialog = createMessageDialog(parent, type, text, buttons, defaultResult);
    // Set after creation so that it replaces the title chosen from the type.
    if (!title.isEmpty()) dialog->setWindowTitle(title);
    dialog->exec();
    // The clicked button belongs to the dialog, so the result is read while the dialog still
    // exists.
    return modalResultOf(*dialog);
}

void showMessage(QWidget *parent, const QString &text) {
    messageDialog(parent, QApplication::applicationName(), text, MessageType::Custom, Ok, mrOk);
}

}  // namespace desktop
