// What a finished receipt or label holds: positioned glyphs, pictures and rectangles on
// a page of a known size in printer dots. The renderer turns it into pixels.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace vp {

// One byte per dot, 1 for black, rows top to bottom.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), dots(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0) {}
    std::uint8_t at(int x, int y) const { return dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    void set(int x, int y, std::uint8_t value) { dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = value; }
};

// Turns a bitmap by 90, 180 or 270 degrees clockwise.
Bitmap rotated(const Bitmap &source, int degrees);
// Each dot becomes a block of sx by sy dots.
Bitmap scaled(const Bitmap &source, int sx, int sy);

enum class FontId : std::uint8_t { A, B };

struct CellSize {
    int width;
    int height;
};

// The printer's two resident fonts: A is 12 x 24 dots, B 9 x 17.
constexpr CellSize cellSize(FontId font) { return font == FontId::A ? CellSize{12, 24} : CellSize{9, 17}; }

struct GlyphElement {
    int x = 0;  // top-left corner of the glyph's box after rotation
    int y = 0;
    char32_t codePoint = U' ';
    FontId font = FontId::A;
    bool bold = false;
    int underline = 0;  // thickness in dots
    bool inverse = false;
    int widthScale = 1;
    int heightScale = 1;
    int rotation = 0;  // clockwise degrees: 0, 90, 180, 270
};

struct BitmapElement {
    int x = 0;
    int y = 0;
    Bitmap bitmap;  // black dots are printed, white ones leave the page alone
};

struct RectElement {
    enum class Mode : std::uint8_t { Fill, Clear, Invert };
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Mode mode = Mode::Fill;
};

using Element = std::variant<GlyphElement, BitmapElement, RectElement>;

struct Page {
    enum class Kind : std::uint8_t { Receipt, Label };
    Kind kind = Kind::Receipt;
    int width = 0;
    int height = 0;
    std::vector<Element> elements;
    // The columns the print head reaches; dots outside them stay white. A zero width
    // means the whole page.
    int printLeft = 0;
    int printWidth = 0;
};

}  // namespace vp
