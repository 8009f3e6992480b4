// Drawing helpers shared by the CPCL and TSPL interpreters: text, codes and lines placed
// on a label page at dot coordinates, in any of the four rotations.
#pragma once

#include <string_view>

#include "model/page.h"
#include "model/symbols.h"

namespace vp {

struct LabelTextStyle {
    FontId font = FontId::A;
    int widthScale = 1;
    int heightScale = 1;
    int rotation = 0;  // clockwise degrees
    bool bold = false;
    int underline = 0;
    bool inverse = false;
    int spacing = 0;  // extra dots between characters
    int codePage = 0;
};

// Text whose first character's unrotated top-left corner is at (x, y); the text runs
// in the rotated direction. Returns the advance along that direction.
int drawLabelText(Page &page, int x, int y, std::string_view bytes, const LabelTextStyle &style);
int labelTextWidth(std::string_view bytes, const LabelTextStyle &style);

// A picture turned by `rotation` about its top-left corner (x, y).
void drawLabelBitmap(Page &page, int x, int y, const Bitmap &bitmap, int rotation);

void drawBoxOutline(Page &page, int x0, int y0, int x1, int y1, int thickness);
void drawLine(Page &page, int x0, int y0, int x1, int y1, int thickness);
void drawCircle(Page &page, int x, int y, int diameter, int thickness);

// Turns every element of the page by 180 degrees about the page centre.
void turnPageAround(Page &page);

// CPCL and TSPL barcode type names, e.g. "128", "EAN13", "39".
bool linearSymbologyByName(std::string_view name, LinearSymbology &symbology);

}  // namespace vp
