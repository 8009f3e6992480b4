// The receipt as the print head sees it: the print modes in force, the line being
// assembled, and the page that grows line by line until the paper is cut.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/code_pages.h"
#include "model/page.h"
#include "model/symbols.h"

namespace vp {

// The 80 mm roll is 640 dots at 8 dots per mm; the head prints the 576 dots (72 mm) in
// its middle, so a receipt page shows the print area with 4 mm of paper on either side.
inline constexpr int kPrintAreaDots = 576;
inline constexpr int kRollWidthDots = 640;
inline constexpr int kRollMarginDots = (kRollWidthDots - kPrintAreaDots) / 2;
inline constexpr int kDefaultLineSpacing = 30;

struct PrintModes {
    FontId font = FontId::A;
    bool bold = false;
    int underline = 0;
    int widthScale = 1;
    int heightScale = 1;
    bool inverse = false;
    bool rotate90 = false;
    bool upsideDown = false;
    int align = 0;  // 0 left, 1 centre, 2 right
    int leftMargin = 0;
    int areaWidth = kPrintAreaDots;
    int lineSpacing = kDefaultLineSpacing;
    int rightSpacing = 0;
    int codePage = kDefaultCodePage;
    std::vector<int> tabColumns;  // empty: a stop every 8 characters
};

enum class HriPosition { None = 0, Above = 1, Below = 2, Both = 3 };

class ReceiptModel {
public:
    explicit ReceiptModel(FontId defaultFont = FontId::A);

    PrintModes &modes() { return modes_; }
    const PrintModes &modes() const { return modes_; }
    // ESC @: every mode back to its power-on value; the line being assembled is dropped.
    void initialize();
    void setDefaultFont(FontId font) { defaultFont_ = font; }

    void addText(std::span<const std::uint8_t> bytes);
    void addCharacter(char32_t codePoint);
    void tab();
    void moveTo(int dotsFromMargin);
    void moveBy(int dots);
    // A column image joins the line like a wide character.
    void addInlineImage(const Bitmap &image);
    void cancelLine();

    // Prints the line and feeds at least `dots` from its top.
    void printLine(int dots);
    void printLine() { printLine(modes_.lineSpacing); }

    // Pictures and codes stand on lines of their own, placed by the justification.
    void placeBlock(const Bitmap &image);
    void placeBarcode(const LinearSymbol &symbol, HriPosition position, FontId hriFont);
    // One dot row of a raster frame; rows in a row of the same width join one picture.
    void appendRasterRow(const Bitmap &row);

    bool hasContent() const { return !page_.elements.empty() || !line_.empty(); }
    // Paper fed so far on this receipt, in dots.
    int height() const { return y_; }
    // Ends the receipt: the page so far, with the pending line printed.
    Page takePage();

private:
    struct LineItem {
        int x = 0;
        int width = 0;
        int height = 0;
        std::optional<GlyphElement> glyph;
        Bitmap image;
    };

    int printableWidth() const;
    // Page column where the left margin of the print area ends.
    int areaLeft() const;
    int alignedX(int width) const;
    void closeRasterBlock() { rasterElement_.reset(); }

    PrintModes modes_;
    FontId defaultFont_;
    std::vector<LineItem> line_;
    int cursor_ = 0;
    int y_ = 0;
    Page page_;
    std::optional<std::size_t> rasterElement_;
};

}  // namespace vp
