// Glyphs of the two resident fonts, drawn once from an outline font and kept as dots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "model/page.h"

namespace vp {

class GlyphCache {
public:
    // Reads DejaVuSansMono.ttf and DejaVuSansMono-Bold.ttf from fontDir; throws
    // std::runtime_error when they can't be loaded.
    explicit GlyphCache(const std::string &fontDir);
    ~GlyphCache();
    GlyphCache(const GlyphCache &) = delete;
    GlyphCache &operator=(const GlyphCache &) = delete;

    // The character in a cell of its font's size; characters the font lacks show as '?'.
    const Bitmap &glyph(char32_t codePoint, FontId font, bool bold);

private:
    struct Faces;
    Bitmap draw(char32_t codePoint, FontId font, bool bold);

    std::unique_ptr<Faces> faces_;
    std::unordered_map<std::uint64_t, Bitmap> cache_;
};

// The folder of the font package the printer's fonts come from.
std::string defaultFontDir();

}  // namespace vp
