/*
 * Lays out receipt output on a roll that grows downwards. Text and inline images wait in line_
 * with positions relative to the line's start, and printLine() turns them into page elements,
 * using the alignment, margins and upside-down mode in force at that moment. Blocks, barcodes and
 * raster rows print any waiting line first, then go straight onto the page at y_, so paper order
 * follows call order. takePage() flushes the rest, hands over the page and starts an empty roll.
 */
#include "model/receipt_model.h"

#include <algorithm>

namespace vp {
namespace {

constexpr int kDefaultTabColumns = 8;

Page emptyRoll() {
    Page page;
    page.kind = Page::Kind::Receipt;
    page.width = kRollWidthDots;
    page.printLeft = kRollMarginDots;
    page.printWidth = kPrintAreaDots;
    return page;
}

}  // namespace

ReceiptModel::ReceiptModel(FontId defaultFont) : defaultFont_(defaultFont), page_(emptyRoll()) { initialize(); }

// Resets the modes and drops the unprinted line, but leaves page_ and y_ alone, so what is already
// placed stays.
void ReceiptModel::initialize() {
    modes_ = PrintModes{};
    modes_.font = defaultFont_;
    line_.clear();
    cursor_ = 0;
}

int ReceiptModel::printableWidth() const {
    // The margin stops one dot short of the print area, so at least one printable dot remains and
    // the second clamp has a valid range.
    int margin = std::clamp(modes_.leftMargin, 0, kPrintAreaDots - 1);
    return std::clamp(modes_.areaWidth, 1, kPrintAreaDots - margin);
}

int ReceiptModel::areaLeft() const { return kRollMarginDots + std::clamp(modes_.leftMargin, 0, kPrintAreaDots - 1); }

int ReceiptModel::alignedX(int width) const {
    // Something wider than the area gets no negative offset; it starts at the left edge.
    int free = std::max(0, printableWidth() - width);
    switch (modes_.align) {
        case 1: return areaLeft() + free / 2;
        case 2: return areaLeft() + free;
        default: return areaLeft();
    }
}

void ReceiptModel::addText(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) addCharacter(decodeByte(modes_.codePage, byte));
}

void ReceiptModel::addCharacter(char32_t codePoint) {
    CellSize cell = cellSize(modes_.font);
    // A turned character's own width runs down the paper, so the scales swap. Font A at width 2,
    // height 1 is first 12 by 48 dots, then 48 wide and 12 high after the turn.
    int widthScale = modes_.rotate90 ? modes_.heightScale : modes_.widthScale;
    int heightScale = modes_.rotate90 ? modes_.widthScale : modes_.heightScale;
    int boxWidth = cell.width * widthScale;
    int boxHeight = cell.height * heightScale;
    if (modes_.rotate90) std::swap(boxWidth, boxHeight);
    int advance = boxWidth + modes_.rightSpacing * widthScale;
    // Right spacing is not part of the fit test. On an empty line an oversized character is placed
    // anyway.
    if (cursor_ + boxWidth > printableWidth() && !line_.empty()) printLine();

    GlyphElement glyph;
    glyph.codePoint = codePoint;
    glyph.font = modes_.font;
    glyph.bold = modes_.bold;
    glyph.underline = modes_.rotate90 ? 0 : modes_.underline;
    glyph.inverse = modes_.inverse;
    glyph.widthScale = widthScale;
    glyph.heightScale = heightScale;
    glyph.rotation = modes_.rotate90 ? 90 : 0;
    line_.push_back(LineItem{cursor_, boxWidth, boxHeight, glyph, {}});
    cursor_ += advance;
}

void ReceiptModel::tab() {
    int pitch = cellSize(modes_.font).width * modes_.widthScale + modes_.rightSpacing;
    std::vector<int> columns = modes_.tabColumns;
    if (columns.empty()) {
        // Without set tabs, stops fall every eight characters: 96 dots apart for unscaled font A
        // without extra spacing.
        for (int column = kDefaultTabColumns; column * pitch < printableWidth(); column += kDefaultTabColumns) columns.push_back(column);
    }
    // The first match wins, so the columns need to be in ascending order; with no match the cursor
    // stays.
    for (int column : columns) {
        if (column * pitch > cursor_ && column * pitch < printableWidth()) {
            cursor_ = column * pitch;
            return;
        }
    }
}

void ReceiptModel::moveTo(int dotsFromMargin) {
    // Targets outside the area are ignored, not clamped.
    if (dotsFromMargin >= 0 && dotsFromMargin < printableWidth()) cursor_ = dotsFromMargin;
}

void ReceiptModel::moveBy(int dots) { moveTo(cursor_ + dots); }

void ReceiptModel::addInlineImage(const Bitmap &image) {
    if (image.width <= 0 || image.height <= 0) return;
    if (cursor_ + image.width > printableWidth() && !line_.empty()) printLine();
    line_.push_back(LineItem{cursor_, image.width, image.height, std::nullopt, image});
    cursor_ += image.width;
}

void ReceiptModel::cancelLine() {
    line_.clear();
    cursor_ = 0;
}

void ReceiptModel::printLine(int dots) {
    closeRasterBlock();
    if (line_.empty()) {
        y_ += std::max(0, dots);
        cursor_ = 0;
        return;
    }
    int lineHeight = 0;
    int lineWidth = 0;
    for (const LineItem &item : line_) {
        lineHeight = std::max(lineHeight, item.height);
        // Cursor moves can go backwards, so the farthest reach, not the last item, sets the width.
        lineWidth = std::max(lineWidth, item.x + item.width);
    }
    const int left = areaLeft();
    const int start = alignedX(lineWidth);
    for (LineItem &item : line_) {
        int x = start + item.x;
        int y = y_ + lineHeight - item.height;  // characters of a line share their base line
        if (modes_.upsideDown) {
            // Mirrors the item within the printable area: 10 dots from the left edge becomes 10
            // from the right. After a half turn the base line is at the top, so items share the
            // upper edge.
            x = 2 * left + printableWidth() - x - item.width;
            y = y_;
        }
        if (item.glyph) {
            GlyphElement glyph = *item.glyph;
            glyph.x = x;
            glyph.y = y;
            if (modes_.upsideDown) glyph.rotation = (glyph.rotation + 180) % 360;
            page_.elements.push_back(glyph);
        } else {
            page_.elements.push_back(BitmapElement{x, y, modes_.upsideDown ? rotated(item.image, 180) : std::move(item.image)});
        }
    }
    y_ += std::max(lineHeight, dots);
    line_.clear();
    cursor_ = 0;
}

void ReceiptModel::placeBlock(const Bitmap &image) {
    if (!line_.empty()) printLine();
    closeRasterBlock();
    if (image.width <= 0 || image.height <= 0) return;
    page_.elements.push_back(BitmapElement{alignedX(image.width), y_, modes_.upsideDown ? rotated(image, 180) : image});
    y_ += image.height;
}

void ReceiptModel::placeBarcode(const LinearSymbol &symbol, HriPosition position, FontId hriFont) {
    if (!line_.empty()) printLine();
    closeRasterBlock();
    const int x = alignedX(symbol.bars.width);
    const CellSize cell = cellSize(hriFont);
    auto placeHri = [&] {
        // If the text is wider than the area, the std::max below keeps the clamp bounds in order
        // and the text starts at the left edge.
        int textWidth = static_cast<int>(symbol.hri.size()) * cell.width;
        // Centred under the bars, but the head cannot print on the roll's margin.
        int textX = std::clamp(x + (symbol.bars.width - textWidth) / 2, areaLeft(),
                               std::max(areaLeft(), areaLeft() + printableWidth() - textWidth));
        for (std::size_t i = 0; i < symbol.hri.size(); ++i) {
            GlyphElement glyph;
            glyph.x = textX + static_cast<int>(i) * cell.width;
            glyph.y = y_;
            glyph.codePoint = static_cast<unsigned char>(symbol.hri[i]);
            glyph.font = hriFont;
            page_.elements.push_back(glyph);
        }
        y_ += cell.height;
    };
    if (position == HriPosition::Above || position == HriPosition::Both) placeHri();
    page_.elements.push_back(BitmapElement{x, y_, symbol.bars});
    y_ += symbol.bars.height;
    if (position == HriPosition::Below || position == HriPosition::Both) placeHri();
}

void ReceiptModel::appendRasterRow(const Bitmap &row) {
    if (row.width <= 0 || row.height <= 0) return;
    if (!line_.empty()) printLine();
    const int x = alignedX(row.width);
    if (rasterElement_) {
        auto &block = std::get<BitmapElement>(page_.elements[*rasterElement_]);
        // Rows join the block only if x and width match and y_ is at its lower edge: a block at y
        // 100, 24 high, needs y_ 124. Dots are stored row by row, so appending them is enough.
        if (block.x == x && block.bitmap.width == row.width && block.y + block.bitmap.height == y_) {
            block.bitmap.dots.insert(block.bitmap.dots.end(), row.dots.begin(), row.dots.end());
            block.bitmap.height += row.height;
            y_ += row.height;
            return;
        }
    }
    page_.elements.push_back(BitmapElement{x, y_, row});
    // An index stays valid when elements reallocates; a pointer would not.
    rasterElement_ = page_.elements.size() - 1;
    y_ += row.height;
}

Page ReceiptModel::takePage() {
    if (!line_.empty()) printLine();
    closeRasterBlock();
    Page page = std::move(page_);
    // Even an empty roll yields a page one dot high. The modes are kept for the next page.
    page.height = std::max(y_, 1);
    page_ = emptyRoll();
    y_ = 0;
    return page;
}

}  // namespace vp
