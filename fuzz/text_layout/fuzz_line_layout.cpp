// The line layout over arbitrary input. The first two bytes choose the character box
// (font A or B, double width and height), the em size and the print width; the rest is
// the line. Checks, for every well-formed line:
// - every row is at least 1 and at most the print width wide, and as high as the box
//   and the em ask;
// - a line of n characters takes at most n rows (one for a line with none drawn);
// - a line past the limit is refused, and nothing else is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "escpos/utf8_text.h"
#include "text_layout/line_picture.h"
#include "text_layout/normal_form.h"

using namespace ostrel::text_layout;

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t modes = data[0];
    const std::uint8_t widthByte = data[1];
    const std::string_view input(reinterpret_cast<const char *>(data + 2), size - 2);
    if (ostrel::escpos::firstInvalidUtf8(input) != input.size()) return 0;
    if (input.find('\n') != std::string_view::npos) return 0;

    CharacterBox box;
    box.heightDots = (modes & 1) ? 17 : 24;
    box.doubleWidth = (modes & 2) != 0;
    box.doubleHeight = (modes & 4) != 0;
    const int em = (modes >> 3) == 0 ? 0 : kMinEmDots + (modes >> 3) * 2;  // 0 or 10-70
    check(setFont(nullptr, em) == FontProblem::None);
    const int widthDots = 8 + widthByte * 2;  // 8-518: narrow widths force wrapping

    const std::string line = toNfc(input);
    const int rowHeight = rowHeightFor(box, em);
    check(rowHeight >= box.heightDots * 5 / 4 * (box.doubleHeight ? 2 : 1));
    std::size_t rows = 0;
    bool stopped = false;
    const LayoutProblem problem = layOutLine(
        line, box, widthDots,
        [&](const RowPicture &row) {
            check(row.width >= 1 && row.width <= widthDots);
            check(row.height == rowHeight);
            check(row.coverage != nullptr);
            ++rows;
            return true;
        },
        stopped);
    check(!stopped);
    if (line.size() > kMaxLineBytes) {
        check(problem == LayoutProblem::LineTooLong && rows == 0);
        return 0;
    }
    check(problem == LayoutProblem::None);
    check(rows >= 1 && rows <= characterCount(line) + 1);
    return 0;
}
