#include "message_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <iterator>

namespace desktop {

namespace {

// The standard button that stands in for each kind, in the order of kButtonKinds. "All"
// has no standard button of its own; Qt's "Save All" takes its place.
constexpr QMessageBox::StandardButton kStandard[] = {
    QMessageBox::Yes,   QMessageBox::No,      QMessageBox::Ok,      QMessageBox::Cancel,
    QMessageBox::Abort, QMessageBox::Retry,   QMessageBox::Ignore,  QMessageBox::SaveAll,
    QMessageBox::NoToAll, QMessageBox::YesToAll, QMessageBox::Help, QMessageBox::Close,
};
static_assert(std::size(kStandard) == std::size(kButtonKinds));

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

QString dialogTitle(MessageType type) { return QString::fromUtf8(dialogTitleUtf8(type)); }

std::unique_ptr<QMessageBox> createMessageDialog(QWidget *parent, MessageType type, const QString &text,
                                                  ButtonSet buttons, int defaultResult, Captions captions) {
    auto dialog = std::make_unique<QMessageBox>(parent);
    dialog->setIcon(iconOf(type));
    dialog->setText(text);
    const QString title = captions == Captions::Portuguese ? dialogTitle(type) : QString();
    dialog->setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
    QMessageBox::StandardButtons standard;
    for (std::size_t i = 0; i < std::size(kButtonKinds); ++i) {
        if ((buttons & kButtonKinds[i].bit) != 0) standard |= kStandard[i];
    }
    dialog->setStandardButtons(standard);
    for (std::size_t i = 0; i < std::size(kButtonKinds); ++i) {
        const ButtonKind &kind = kButtonKinds[i];
        QAbstractButton *button = dialog->button(kStandard[i]);
        if (button == nullptr) continue;
        if (captions == Captions::Portuguese) button->setText(QString::fromUtf8(kind.caption));
        button->setProperty(kResultProperty, static_cast<int>(kind.result));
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
