/*
 * Places text, pictures, boxes, lines and circles on a page as glyph, bitmap and rectangle
 * elements. Elements store the top-left corner of the box they cover after rotation, so the text
 * and picture helpers convert the caller's anchor point to that corner. The functions keep no
 * state: they append in call order and do not clip to the page. turnPageAround() recomputes stored
 * positions from the page size, so it belongs after the last element and once the size is final.
 */
#include "model/label_drawing.h"

#include <algorithm>
#include <cstdlib>

#include "model/code_pages.h"

namespace vp {
namespace {

struct SymbologyName {
    std::string_view name;
    LinearSymbology symbology;
};

constexpr SymbologyName kSymbologyNames[] = {
    {"128", LinearSymbology::Code128}, {"128M", LinearSymbology::Code128}, {"EAN128", LinearSymbology::Code128},
    {"39", LinearSymbology::Code39},   {"39C", LinearSymbology::Code39},   {"F39", LinearSymbology::Code39},
    {"93", LinearSymbology::Code93},   {"EAN13", LinearSymbology::Ean13}, {"EAN8", LinearSymbology::Ean8},
    {"UPCA", LinearSymbology::UpcA},   {"UPCE", LinearSymbology::UpcE},   {"I2OF5", LinearSymbology::Itf},
    {"25", LinearSymbology::Itf},      {"ITF14", LinearSymbology::Itf},   {"CODABAR", LinearSymbology::Codabar},
    {"CODA", LinearSymbology::Codabar},
};

}  // namespace

// Each byte is one character, and spacing is counted after the last one too: three font A
// characters at width scale 2 with spacing 1 measure 3 * 25 = 75 dots.
int labelTextWidth(std::string_view bytes, const LabelTextStyle &style) {
    int advance = cellSize(style.font).width * style.widthScale + style.spacing;
    return static_cast<int>(bytes.size()) * advance;
}

int drawLabelText(Page &page, int x, int y, std::string_view bytes, const LabelTextStyle &style) {
    const CellSize cell = cellSize(style.font);
    const int w = cell.width * style.widthScale;
    const int h = cell.height * style.heightScale;
    const int advance = w + style.spacing;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int along = static_cast<int>(i) * advance;
        GlyphElement glyph;
        glyph.codePoint = decodeByte(style.codePage, static_cast<std::uint8_t>(bytes[i]));
        glyph.font = style.font;
        glyph.bold = style.bold;
        glyph.underline = style.underline;
        glyph.inverse = style.inverse;
        glyph.widthScale = style.widthScale;
        glyph.heightScale = style.heightScale;
        glyph.rotation = style.rotation;
        // The anchor stays put while the cell swings round it. At 90 degrees from (100, 100),
        // unscaled font A boxes without spacing start at (76, 100), then (76, 112).
        switch (style.rotation) {
            case 90: glyph.x = x - h; glyph.y = y + along; break;
            case 180: glyph.x = x - along - w; glyph.y = y - h; break;
            case 270: glyph.x = x; glyph.y = y - along - w; break;
            default: glyph.x = x + along; glyph.y = y; break;
        }
        page.elements.push_back(glyph);
    }
    return static_cast<int>(bytes.size()) * advance;
}

void drawLabelBitmap(Page &page, int x, int y, const Bitmap &bitmap, int rotation) {
    Bitmap turned = rotated(bitmap, rotation);
    // The shifts use the unturned size: at 90 degrees the picture is bitmap.height dots wide and
    // lies left of the anchor.
    switch (rotation) {
        case 90: x -= bitmap.height; break;
        case 180: x -= bitmap.width; y -= bitmap.height; break;
        case 270: y -= bitmap.width; break;
        default: break;
    }
    page.elements.push_back(BitmapElement{x, y, std::move(turned)});
}

void drawBoxOutline(Page &page, int x0, int y0, int x1, int y1, int thickness) {
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    thickness = std::max(1, thickness);
    const int w = x1 - x0;
    const int h = y1 - y0;
    page.elements.push_back(RectElement{x0, y0, w, thickness, RectElement::Mode::Fill});
    // The far edges are exclusive: from 0 to 50 with thickness 2, the lower bar covers rows 48 and
    // 49.
    page.elements.push_back(RectElement{x0, y1 - thickness, w, thickness, RectElement::Mode::Fill});
    page.elements.push_back(RectElement{x0, y0, thickness, h, RectElement::Mode::Fill});
    page.elements.push_back(RectElement{x1 - thickness, y0, thickness, h, RectElement::Mode::Fill});
}

void drawLine(Page &page, int x0, int y0, int x1, int y1, int thickness) {
    thickness = std::max(1, thickness);
    // Both end points are included, so 10 to 20 covers 11 dots. A single point is handled here
    // too, which keeps steps above zero in the division below.
    if (y0 == y1) {
        page.elements.push_back(RectElement{std::min(x0, x1), y0, std::abs(x1 - x0) + 1, thickness, RectElement::Mode::Fill});
        return;
    }
    if (x0 == x1) {
        page.elements.push_back(RectElement{x0, std::min(y0, y1), thickness, std::abs(y1 - y0) + 1, RectElement::Mode::Fill});
        return;
    }
    // A slanted line: one square of the line's thickness per step along the longer axis.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        // From (0, 0) to (4, 2), the five squares get y values 0, 0, 1, 1, 2.
        int x = x0 + (x1 - x0) * i / steps;
        int y = y0 + (y1 - y0) * i / steps;
        page.elements.push_back(RectElement{x, y, thickness, thickness, RectElement::Mode::Fill});
    }
}

void drawCircle(Page &page, int x, int y, int diameter, int thickness) {
    if (diameter <= 0) return;
    Bitmap ring(diameter, diameter);
    const double outer = diameter / 2.0;
    // A thickness of at least the radius makes the inner radius 0 and fills the disc.
    const double inner = std::max(0.0, outer - std::max(1, thickness));
    for (int row = 0; row < diameter; ++row) {
        for (int column = 0; column < diameter; ++column) {
            // Distances are measured from dot centres, hence the half dot, which keeps the ring
            // symmetrical.
            double dx = column + 0.5 - outer;
            double dy = row + 0.5 - outer;
            double distance2 = dx * dx + dy * dy;
            if (distance2 <= outer * outer && distance2 >= inner * inner) ring.set(column, row, 1);
        }
    }
    page.elements.push_back(BitmapElement{x, y, std::move(ring)});
}

void turnPageAround(Page &page) {
    for (Element &element : page.elements) {
        if (auto *glyph = std::get_if<GlyphElement>(&element)) {
            CellSize cell = cellSize(glyph->font);
            int w = cell.width * glyph->widthScale;
            int h = cell.height * glyph->heightScale;
            if (glyph->rotation % 180 != 0) std::swap(w, h);
            // On a 576-dot page, a 12-dot box at x 10 moves to 576 - 10 - 12 = 554.
            glyph->x = page.width - glyph->x - w;
            glyph->y = page.height - glyph->y - h;
            glyph->rotation = (glyph->rotation + 180) % 360;
        } else if (auto *picture = std::get_if<BitmapElement>(&element)) {
            picture->x = page.width - picture->x - picture->bitmap.width;
            picture->y = page.height - picture->y - picture->bitmap.height;
            // A glyph carries its rotation, but a bitmap does not, so its dots are turned.
            picture->bitmap = rotated(picture->bitmap, 180);
        } else {
            auto &rect = std::get<RectElement>(element);
            rect.x = page.width - rect.x - rect.width;
            rect.y = page.height - rect.y - rect.height;
        }
    }
}

// The match is exact and case-sensitive. On failure symbology is left untouched, so callers must
// check the result.
bool linearSymbologyByName(std::string_view name, LinearSymbology &symbology) {
    for (const SymbologyName &entry : kSymbologyNames) {
        if (entry.name == name) {
            symbology = entry.symbology;
            return true;
        }
    }
    return false;
}

}  // namespace vp
