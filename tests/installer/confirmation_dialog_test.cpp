// The installer's question dialog as a real window: captions and title, the default
// button, the check box and its procedure.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "confirmation_dialog.h"

namespace installer {
namespace {

using desktop::MessageType;

// Answers the next modal dialog with `act` once it shows.
void whenShown(std::function<void(QMessageBox &)> act) {
    // `act` is captured by copy because whenShown returns before the timer fires. Whatever `act`
    // itself holds by reference must live until the dialog has closed.
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

std::set<QString> captions(const QMessageBox &dialog) {
    std::set<QString> texts;
    // A set leaves out the order of the buttons, which depends on the platform's style.
    for (QAbstractButton *button : dialog.buttons()) texts.insert(button->text());
    return texts;
}

TEST(MessageDlgCheck, PortugueseCaptionsTitleAndEnterOnTheDefault) {
    QString title;
    std::set<QString> shown;
    QString text;
    whenShown([&](QMessageBox &d) {
        title = d.windowTitle();
        shown = captions(d);
        text = d.text();
        // Return presses the default button, so the result 6 proves that mrYes made Yes the
        // default. The texts are copied first because the key closes the dialog.
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_EQ(MessageDlgCheck("***ATENÇÂO***\r\nInstala X ?", MessageType::Confirmation, desktop::Yes | desktop::No, 0,
                              desktop::mrYes, true, false, "", {}),
              6);
    EXPECT_EQ(title, QString::fromUtf8("Confirmação"));
    EXPECT_EQ(shown, (std::set<QString>{"&Sim", QString::fromUtf8("&Não")}));
    // The \r\n of the message arrives as a plain \n.
    EXPECT_EQ(text, QString::fromUtf8("***ATENÇÂO***\nInstala X ?"));
}

TEST(MessageDlgCheck, WithoutPortugueseThePlatformsCaptionsStay) {
    std::set<QString> shown;
    whenShown([&](QMessageBox &d) {
        shown = captions(d);
        QTest::mouseClick(d.button(QMessageBox::Abort), Qt::LeftButton);
    });
    // Abort gives 3. With the Portuguese flag off, three buttons are still shown, but none reads
    // "&Sim".
    EXPECT_EQ(MessageDlgCheck("x", MessageType::Confirmation, desktop::Yes | desktop::No | desktop::Abort, 0,
                              desktop::mrYes, false, false, "", {}),
              3);
    EXPECT_EQ(shown.count("&Sim"), 0u);
    EXPECT_EQ(shown.size(), 3u);
}

TEST(MessageDlgCheck, TickedBoxCallsTheProcedureOnceAfterClosing) {
    for (bool tick : {true, false}) {
        SCOPED_TRACE(tick);
        int calls = 0;
        bool closedWhenCalled = false;
        QString boxText;
        whenShown([&, tick](QMessageBox &d) {
            // Checked before use, since checkBox() returns null when the dialog has no box.
            ASSERT_NE(d.checkBox(), nullptr);
            boxText = d.checkBox()->text();
            EXPECT_FALSE(d.checkBox()->isChecked());
            d.checkBox()->setChecked(tick);
            // Answering No shows that the procedure depends on the tick and not on a positive
            // answer.
            QTest::mouseClick(d.button(QMessageBox::No), Qt::LeftButton);
        });
        const int result = MessageDlgCheck("x", MessageType::Warning, desktop::Yes | desktop::No, 7, desktop::mrYes, true,
                                           true, "Não perguntar de novo", [&] {
                                               ++calls;
                                               // No modal widget may be active at this point, so
                                               // the procedure can open a dialog of its own.
                                               closedWhenCalled = QApplication::activeModalWidget() == nullptr;
                                           });
        EXPECT_EQ(result, 7);
        EXPECT_EQ(boxText, QString::fromUtf8("Não perguntar de novo"));
        EXPECT_EQ(calls, tick ? 1 : 0);
        // In the unticked round the procedure is not called and the flag keeps its initial false,
        // so it says nothing there.
        if (tick) {
            EXPECT_TRUE(closedWhenCalled);
        }
    }
    // A ticked box with no procedure calls nothing.
    whenShown([](QMessageBox &d) {
        d.checkBox()->setChecked(true);
        QTest::keyClick(&d, Qt::Key_Return);
    });
    // The empty function must be tested before the call, since calling an empty std::function
    // throws. Ok gives 1.
    EXPECT_EQ(MessageDlgCheck("x", MessageType::Information, desktop::Ok, 0, desktop::mrOk, true, true, "c", {}), 1);
}

}  // namespace
}  // namespace installer
