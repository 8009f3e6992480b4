/*
 * Renders characters with FreeType into one-bit cells of a fixed size and keeps the results. The
 * constructor loads a face for each pairing of font and weight; glyph() then looks in the cache
 * and calls draw() on a miss. The cache has no limit and grows with the number of different
 * characters used.
 */
#include "render/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

namespace vp {
namespace {

// Pixel sizes at which the mono face advances 12 and 9 dots per character.
constexpr int kPixelSizeA = 20;
constexpr int kPixelSizeB = 15;

// The two low bits hold font and weight, so the four variants of a character never collide: a bold
// 'A' (0x41) in font B gives 0x104 + 2 + 1 = 0x107.
std::uint64_t cacheKey(char32_t codePoint, FontId font, bool bold) {
    return (static_cast<std::uint64_t>(codePoint) << 2) | (static_cast<std::uint64_t>(font == FontId::B) << 1) |
           static_cast<std::uint64_t>(bold);
}

}  // namespace

std::string defaultFontDir() { return "/usr/share/fonts/truetype/dejavu"; }

struct GlyphCache::Faces {
    FT_Library library = nullptr;
    FT_Face faces[2][2] = {};  // [font B][bold]

    // Faces go before the library, because FT_Done_FreeType also frees the faces it still owns.
    // Empty entries occur when the constructor throws halfway.
    ~Faces() {
        for (auto &row : faces) {
            for (FT_Face face : row) {
                if (face) FT_Done_Face(face);
            }
        }
        if (library) FT_Done_FreeType(library);
    }
};

GlyphCache::GlyphCache(const std::string &fontDir) : faces_(std::make_unique<Faces>()) {
    if (FT_Init_FreeType(&faces_->library) != 0) throw std::runtime_error("cannot start FreeType");
    const std::string files[2] = {fontDir + "/DejaVuSansMono.ttf", fontDir + "/DejaVuSansMono-Bold.ttf"};
    // Each file is opened twice, since the pixel size is a property of the face and the fonts
    // differ in size.
    for (int fontB = 0; fontB < 2; ++fontB) {
        for (int bold = 0; bold < 2; ++bold) {
            FT_Face &face = faces_->faces[fontB][bold];
            if (FT_New_Face(faces_->library, files[bold].c_str(), 0, &face) != 0) {
                face = nullptr;
                throw std::runtime_error("cannot load the font " + files[bold]);
            }
            FT_Set_Pixel_Sizes(face, 0, fontB ? kPixelSizeB : kPixelSizeA);
        }
    }
}

GlyphCache::~GlyphCache() = default;

const Bitmap &GlyphCache::glyph(char32_t codePoint, FontId font, bool bold) {
    std::uint64_t key = cacheKey(codePoint, font, bold);
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    // References into an unordered_map survive later insertions, so the returned glyph stays valid
    // as long as the cache.
    return cache_.emplace(key, draw(codePoint, font, bold)).first->second;
}

Bitmap GlyphCache::draw(char32_t codePoint, FontId font, bool bold) {
    const CellSize cell = cellSize(font);
    Bitmap out(cell.width, cell.height);
    if (codePoint == U' ' || codePoint == 0xA0) return out;
    FT_Face face = faces_->faces[font == FontId::B][bold];
    FT_UInt index = FT_Get_Char_Index(face, codePoint);
    // Index 0 means the face has no such character.
    if (index == 0) index = FT_Get_Char_Index(face, U'?');
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return out;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    // FreeType measures in 1/64 pixel with the descender negative: -320 gives 5, which puts the
    // baseline at 19 in a cell 24 dots high.
    const int descent = static_cast<int>(std::ceil(-face->size->metrics.descender / 64.0));
    const int baseline = cell.height - std::max(1, descent);
    const int advance = static_cast<int>(slot->advance.x >> 6);
    // Centres the advance width in the cell: an advance of 10 in 12 dots shifts the glyph right by
    // 1.
    const int left = slot->bitmap_left + (cell.width - advance) / 2;
    const int top = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char *bits = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        int y = top + static_cast<int>(row);
        // Parts that reach beyond the cell are cut off, here and for the columns below.
        if (y < 0 || y >= cell.height) continue;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            int x = left + static_cast<int>(column);
            if (x < 0 || x >= cell.width) continue;
            // The leftmost dot is the highest bit: column 10 is mask 0x20 in byte 1.
            if (bits[column >> 3] & (0x80 >> (column & 7))) out.set(x, y, 1);
        }
    }
    return out;
}

}  // namespace vp
