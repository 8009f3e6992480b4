// The message dialog as a real window: Portuguese captions and titles, the default
// button, and the modal result of the button pressed.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "message_dialog.h"

namespace desktop {
namespace {

// Gives the captions with their "&" mnemonics. A set makes the comparison independent of the order
// in which the dialog lays out its buttons.
std::set<QString> captionsOf(const QMessageBox &dialog) {
    std::set<QString> captions;
    for (QAbstractButton *button : dialog.buttons()) captions.insert(button->text());
    return captions;
}

TEST(MessageDialog, TitlesFollowTheMessageType) {
    EXPECT_EQ(dialogTitle(MessageType::Warning), QString::fromUtf8("Aviso"));
    EXPECT_EQ(dialogTitle(MessageType::Error), QString::fromUtf8("Erro"));
    EXPECT_EQ(dialogTitle(MessageType::Information), QString::fromUtf8("Informação"));
    EXPECT_EQ(dialogTitle(MessageType::Confirmation), QString::fromUtf8("Confirmação"));
    EXPECT_TRUE(dialogTitle(MessageType::Custom).isEmpty());
}

// The dialogs are built but not run, so captions can be read without an answer. The two button
// sets do not overlap and together cover twelve captions.
TEST(MessageDialog, ButtonsCarryPortugueseCaptions) {
    auto dialog = createMessageDialog(nullptr, MessageType::Confirmation, "Instala X ?", Yes | No | Abort, mrYes);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Confirmação"));
    EXPECT_EQ(dialog->icon(), QMessageBox::Question);
    EXPECT_EQ(captionsOf(*dialog), (std::set<QString>{"&Sim", QString::fromUtf8("&Não"), "Abortar"}));

    auto all = createMessageDialog(nullptr, MessageType::Error, "x",
                                   Ok | Cancel | Retry | Ignore | All | NoToAll | YesToAll | Help | Close, mrOk);
    EXPECT_EQ(captionsOf(*all), (std::set<QString>{"&OK", "Cancelar", "&Repetir", "&Ignorar", "&Todos",
                                                   QString::fromUtf8("Não p/&Todos"), "Sim p/&Todos", "A&juda",
                                                   "&Fechar"}));
}

// Runs a dialog modally while `act` answers it from the event loop.
int answer(std::function<void(QMessageBox &)> act, ButtonSet buttons, int defaultResult) {
    // messageDialog() blocks until the dialog is answered, so the answer has to be queued before
    // the call. The zero timer fires once an event loop runs, which is the dialog's own, and by
    // then the dialog is the active modal widget.
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            // Records the failure and leaves, since act needs a dialog to refer to.
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        act(*dialog);
    });
    return messageDialog(nullptr, "Varaset", "Você tem certeza?", MessageType::Confirmation, buttons, defaultResult);
}

// The same key is pressed with two different defaults, so a result that ignored defaultResult
// would fail one of the two lines.
TEST(MessageDialog, EnterPressesTheDefaultButton) {
    EXPECT_EQ(answer([](QMessageBox &d) { QTest::keyClick(&d, Qt::Key_Return); }, Yes | No, mrYes), mrYes);
    EXPECT_EQ(answer([](QMessageBox &d) { QTest::keyClick(&d, Qt::Key_Return); }, Yes | No, mrNo), mrNo);
}

TEST(MessageDialog, ClickedButtonGivesItsModalResult) {
    // The default is mrYes, so mrAbort can come only from the click. The button is looked up by
    // its standard Qt role, not by its Portuguese caption.
    const int result = answer(
        [](QMessageBox &d) {
            EXPECT_EQ(d.windowTitle(), "Varaset");
            QTest::mouseClick(d.button(QMessageBox::Abort), Qt::LeftButton);
        },
        Yes | No | Abort, mrYes);
    EXPECT_EQ(result, mrAbort);
}

}  // namespace
}  // namespace desktop
