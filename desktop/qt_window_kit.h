// Qt widgets from the shared window descriptions: the window's name, caption, fixed client
// size and background, and each described control as the matching widget, with the
// control's name as its object name so that tests find it by name.
#pragma once

#include <QString>
#include <QWidget>

#include "window_description.h"

namespace desktop::qt {

inline QString text(const char *utf8) { return utf8 != nullptr ? QString::fromUtf8(utf8) : QString(); }

// Names the widget after the description, sets its caption (a frameless window when it has
// none), its fixed client size and its background.
void applyWindow(QWidget &widget, const description::Window &window);

// The widget for one control: QLabel, QPushButton, QComboBox (not editable), QLineEdit,
// QGroupBox, QCheckBox, QPlainTextEdit (read-only), QProgressBar or a QLabel for a picture;
// a child of `window`, or of its group box when the control names one (created first).
QWidget *createWidget(QWidget &window, const description::Window &description, const description::Control &control);
// Every control of the description, in order.
void createWidgets(QWidget &window, const description::Window &description);

// The control's widget by name, cast to its kind; null when missing.
template <typename Widget>
Widget *widget(QWidget &window, const description::Control &control) {
    return window.findChild<Widget *>(QString::fromUtf8(control.name));
}

}  // namespace desktop::qt
