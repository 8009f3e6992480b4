// The Windows build has no text layout yet: every line goes through the character
// tables, as the public header says.
#include "text_layout/line_picture.h"

namespace ostrel::text_layout {

bool available() { return false; }

LayoutProblem checkLine(std::string_view) { return LayoutProblem::NotAvailable; }

LayoutProblem layOutLine(std::string_view, const CharacterBox &, int, const RowSink &, bool &stopped) {
    stopped = false;
    return LayoutProblem::NotAvailable;
}

FontProblem setFont(const char *, int) { return FontProblem::NotAvailable; }

}  // namespace ostrel::text_layout
