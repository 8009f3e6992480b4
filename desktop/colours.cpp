/*
 * Changes one role in a copy of a widget's palette and sets it back, leaving the other roles as
 * they were.
 */
#include "colours.h"

#include <QPalette>
#include <QWidget>

namespace desktop {

void setTextColour(QWidget &widget, const QColor &colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    widget.setPalette(palette);
}

void setBackground(QWidget &widget, const QColor &colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    // Without this a child widget would not paint its background.
    widget.setAutoFillBackground(true);
}

}  // namespace desktop
