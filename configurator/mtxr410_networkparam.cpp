/*
 * Builds the network dialog from its description and gives the shared read and save routines
 * access to its widgets by name. Field contents cross that boundary as Latin-1 bytes, while the
 * widgets hold Unicode text.
 */
#include "mtxr410_networkparam.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "message_dialog.h"
#include "qt_window_kit.h"

namespace configurator {

namespace look = description;

// The dialog flag keeps it a separate window although it has a parent, which owns it and serves as
// the reference for centring.
TFNetWork::TFNetWork(QWidget *mainWindow) : QWidget(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    desktop::qt::applyWindow(*this, look::kFNetWork);
    desktop::qt::createWidgets(*this, look::kFNetWork);
    findChild<QLineEdit *>(look::kIpIni)->setPlaceholderText(QString::fromStdString(ipHint()));
    connect(findChild<QPushButton *>(look::kReadButton), &QPushButton::clicked, this, &TFNetWork::Button1Click);
    connect(findChild<QPushButton *>(look::kSaveButton), &QPushButton::clicked, this, &TFNetWork::Button2Click);
}

void TFNetWork::showEvent(QShowEvent *event) {
    centreOnMainWindow();
    QWidget::showEvent(event);
}

void TFNetWork::centreOnMainWindow() {
    const QWidget *mainWindow = parentWidget();
    if (mainWindow == nullptr) return;
    // move() places the outer frame, so the frame rectangles of both windows are used, title bars
    // included.
    QRect frame = frameGeometry();
    frame.moveCenter(mainWindow->frameGeometry().center());
    move(frame.topLeft());
}

// A name may belong to an edit or a label; an unknown name gives an empty string. Characters
// beyond U+00FF do not survive the conversion.
std::string TFNetWork::fieldBytes(const char *name) const {
    QString text;
    if (const auto *edit = findChild<QLineEdit *>(name)) {
        text = edit->text();
    } else if (const auto *label = findChild<QLabel *>(name)) {
        text = label->text();
    }
    return text.toLatin1().toStdString();
}

void TFNetWork::setFieldBytes(const char *name, const std::string &bytes) {
    // The explicit length keeps zero bytes inside the value from ending it early.
    const QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (auto *edit = findChild<QLineEdit *>(name)) {
        edit->setText(text);
    } else if (auto *label = findChild<QLabel *>(name)) {
        label->setText(text);
    }
}

void TFNetWork::enableEditing() {
    findChild<QGroupBox *>(look::kFieldsGroup)->setEnabled(true);
    findChild<QPushButton *>(look::kSaveButton)->setEnabled(true);
}

void TFNetWork::showMessage(const std::string &text) { desktop::showMessage(this, QString::fromStdString(text)); }

}  // namespace configurator
