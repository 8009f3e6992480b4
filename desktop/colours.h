// The colours the tools' windows set on their widgets.
#pragma once

#include <QColor>

class QWidget;

namespace desktop {

// The colour of a label's text.
void setTextColour(QWidget &widget, const QColor &colour);
// A window's or group's own background, painted.
void setBackground(QWidget &widget, const QColor &colour);

}  // namespace desktop
