#include "qt_window_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace desktop::qt {

namespace look = description;

namespace {

QColor colourOf(look::Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

QFont fontOf(const look::Font &font, const QFont &base) {
    QFont made = base;
    if (font.family != nullptr) made.setFamily(text(font.family));
    if (font.pixelHeight > 0) made.setPixelSize(font.pixelHeight);
    made.setBold(font.bold);
    made.setItalic(font.italic);
    return made;
}

QWidget *makeWidget(look::ControlKind kind, QWidget *parent, const QString &caption) {
    switch (kind) {
        case look::ControlKind::Label: return new QLabel(caption, parent);
        case look::ControlKind::Button: return new QPushButton(caption, parent);
        case look::ControlKind::DropDown: {
            auto *box = new QComboBox(parent);
            box->setEditable(false);
            return box;
        }
        case look::ControlKind::Edit: return new QLineEdit(caption, parent);
        case look::ControlKind::GroupBox: return new QGroupBox(caption, parent);
        case look::ControlKind::CheckBox: return new QCheckBox(caption, parent);
        case look::ControlKind::Memo: {
            auto *memo = new QPlainTextEdit(caption, parent);
            memo->setReadOnly(true);
            return memo;
        }
        case look::ControlKind::ProgressBar: {
            auto *bar = new QProgressBar(parent);
            bar->setRange(0, 100);
            bar->setValue(0);
            return bar;
        }
        case look::ControlKind::Picture: return new QLabel(parent);
    }
    return new QWidget(parent);
}

}  // namespace

void applyWindow(QWidget &widget, const look::Window &window) {
    widget.setObjectName(text(window.name));
    if (window.caption != nullptr) {
        widget.setWindowTitle(text(window.caption));
    } else {
        widget.setWindowFlags(widget.windowFlags() | Qt::FramelessWindowHint);
    }
    widget.setFixedSize(window.clientWidth, window.clientHeight);
    if (window.background != nullptr) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, colourOf(*window.background));
        widget.setPalette(palette);
        widget.setAutoFillBackground(true);
    }
}

QWidget *createWidget(QWidget &window, const look::Window &description, const look::Control &control) {
    QWidget *parent = &window;
    if (control.parent != nullptr) {
        QWidget *group = window.findChild<QWidget *>(text(control.parent));
        if (group == nullptr) {
            if (const look::Control *described = look::findControl(description, control.parent)) {
                group = createWidget(window, description, *described);
            }
        }
        if (group != nullptr) parent = group;
    }
    if (QWidget *existing = window.findChild<QWidget *>(text(control.name))) return existing;

    QWidget *made = makeWidget(control.kind, parent, text(control.text));
    made->setObjectName(text(control.name));
    made->setGeometry(control.geometry.x, control.geometry.y, control.geometry.width, control.geometry.height);
    made->setFont(fontOf(control.font, made->font()));
    if (auto *box = qobject_cast<QComboBox *>(made)) {
        for (const char *choice : control.choices) box->addItem(text(choice));
    }
    if (control.textColour != nullptr || control.backgroundColour != nullptr) {
        QPalette palette = made->palette();
        if (control.textColour != nullptr) {
            palette.setColor(QPalette::WindowText, colourOf(*control.textColour));
            palette.setColor(QPalette::Text, colourOf(*control.textColour));
        }
        if (control.backgroundColour != nullptr) {
            palette.setColor(QPalette::Window, colourOf(*control.backgroundColour));
            palette.setColor(QPalette::Base, colourOf(*control.backgroundColour));
            made->setAutoFillBackground(true);
        }
        made->setPalette(palette);
    }
    made->setEnabled(control.enabled);
    made->setVisible(control.visible);
    return made;
}

void createWidgets(QWidget &window, const look::Window &description) {
    for (const look::Control &control : description.controls) createWidget(window, description, control);
}

}  // namespace desktop::qt
