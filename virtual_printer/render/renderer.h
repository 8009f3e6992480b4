// Draws a page into dots: glyphs from the resident fonts, pictures and rectangles.
#pragma once

#include <string>

#include "model/page.h"
#include "render/glyph_cache.h"

namespace vp {

class Renderer {
public:
    explicit Renderer(const std::string &fontDir = defaultFontDir()) : glyphs_(fontDir) {}

    Bitmap render(const Page &page);

private:
    void drawGlyph(Bitmap &canvas, const GlyphElement &glyph);

    GlyphCache glyphs_;
};

}  // namespace vp
