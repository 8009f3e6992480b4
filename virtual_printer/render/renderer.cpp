/*
 * Turns a page's element list into a one-bit bitmap. Elements are drawn in list order, so a later
 * one lies over, clears or inverts the dots that earlier ones left. Glyphs and pictures end in
 * blit and rectangles in drawRect; both clip to the canvas, so an element may hang over an edge.
 * The print area is applied last, by clearing the dots beside it.
 */
#include "render/renderer.h"

#include <algorithm>

namespace vp {
namespace {

// Black dots of the source are printed; with `opaque` the white ones are too.
void blit(Bitmap &canvas, const Bitmap &source, int left, int top, bool opaque) {
    // The visible columns, counted in the source: with left = -3 the first three are skipped, and
    // with left = 570 on a canvas 576 wide x1 is at most 6.
    const int x0 = std::max(0, -left);
    const int x1 = std::min(source.width, canvas.width - left);
    for (int y = std::max(0, -top); y < source.height && top + y < canvas.height; ++y) {
        for (int x = x0; x < x1; ++x) {
            std::uint8_t dot = source.at(x, y);
            if (dot || opaque) canvas.set(left + x, top + y, dot);
        }
    }
}

void drawRect(Bitmap &canvas, const RectElement &rect) {
    const int x0 = std::max(0, rect.x);
    const int x1 = std::min(canvas.width, rect.x + rect.width);
    const int y0 = std::max(0, rect.y);
    const int y1 = std::min(canvas.height, rect.y + rect.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            switch (rect.mode) {
                case RectElement::Mode::Fill: canvas.set(x, y, 1); break;
                case RectElement::Mode::Clear: canvas.set(x, y, 0); break;
                case RectElement::Mode::Invert: canvas.set(x, y, canvas.at(x, y) ^ 1); break;
            }
        }
    }
}

}  // namespace

void Renderer::drawGlyph(Bitmap &canvas, const GlyphElement &glyph) {
    const Bitmap &cell = glyphs_.glyph(glyph.codePoint, glyph.font, glyph.bold);
    if (glyph.widthScale == 1 && glyph.heightScale == 1 && glyph.underline == 0 && !glyph.inverse && glyph.rotation == 0) {
        blit(canvas, cell, glyph.x, glyph.y, false);
        return;
    }
    // A scale below 1 counts as 1. The underline goes in after scaling, so its thickness is in
    // final dots, and before inversion and rotation, so it changes colour and turns with the
    // glyph.
    Bitmap box = scaled(cell, std::max(1, glyph.widthScale), std::max(1, glyph.heightScale));
    for (int row = std::max(0, box.height - glyph.underline); row < box.height; ++row) {
        for (int x = 0; x < box.width; ++x) box.set(x, row, 1);
    }
    if (glyph.inverse) {
        for (std::uint8_t &dot : box.dots) dot ^= 1;
    }
    blit(canvas, rotated(box, glyph.rotation), glyph.x, glyph.y, glyph.inverse);
}

Bitmap Renderer::render(const Page &page) {
    Bitmap canvas(std::max(1, page.width), std::max(1, page.height));
    for (const Element &element : page.elements) {
        if (const auto *glyph = std::get_if<GlyphElement>(&element)) {
            drawGlyph(canvas, *glyph);
        } else if (const auto *picture = std::get_if<BitmapElement>(&element)) {
            blit(canvas, picture->bitmap, picture->x, picture->y, false);
        } else {
            drawRect(canvas, std::get<RectElement>(element));
        }
    }
    if (page.printWidth > 0) {
        // With printLeft 32 and printWidth 512 on 576 dots, columns 0-31 and 544-575 are cleared.
        // A right edge beyond the canvas gives a negative width, which draws nothing.
        const int right = page.printLeft + page.printWidth;
        drawRect(canvas, RectElement{0, 0, page.printLeft, canvas.height, RectElement::Mode::Clear});
        drawRect(canvas, RectElement{right, 0, canvas.width - right, canvas.height, RectElement::Mode::Clear});
    }
    return canvas;
}

}  // namespace vp
