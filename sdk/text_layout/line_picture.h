// One line of text as pictures of printed rows: shaped, in visual order, in fonts chosen
// per character, wrapped at the print width (private to the SDK).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace ostrel::text_layout {

enum class LayoutProblem {
    None,
    NoFont,        // no font at all can be loaded
    LineTooLong,   // the line passes kMaxLineBytes
    NotAvailable,  // this build has no text layout
    NoMemory,
};

// A line longer than this is refused: the layout's memory grows with the line.
inline constexpr std::size_t kMaxLineBytes = 4096;

// The printer character in force, which the pictured text takes the size of.
struct CharacterBox {
    int heightDots = 24;  // 24 font A, 17 font B
    bool doubleWidth = false;
    bool doubleHeight = false;
};

// The em in dots at single height for an em setting (0: five sixths of the character
// height, 20 dots for font A), and the height of a printed row: the character and the
// line spacing of text (30 dots for font A), or more for a larger em; doubled by double
// height.
int emDotsFor(const CharacterBox &box, int emSetting);
int rowHeightFor(const CharacterBox &box, int emSetting);

// One printed row: `width` x `height` ink coverage values, 0 paper to 255 full ink.
struct RowPicture {
    int width = 0;
    int height = 0;
    const std::uint8_t *coverage = nullptr;
};

// Receives each row, top first; false stops the layout (the send failed).
using RowSink = std::function<bool(const RowPicture &row)>;

// True when this build lays out text.
bool available();

// Checks what can be checked before anything is sent: the line's length and a font.
LayoutProblem checkLine(std::string_view line);

// Lays out one line (well-formed UTF-8 in NFC, without its line feed) in rows no wider
// than `widthDots` and hands them to `sink`. Control characters are not drawn (a tab
// counts as a space). `stopped` is set when the sink returned false.
LayoutProblem layOutLine(std::string_view line, const CharacterBox &box, int widthDots, const RowSink &sink,
                         bool &stopped);

// The font of pictured lines: a fontconfig family name or a font file's path (null or
// empty: the default, "Noto Sans" and fontconfig's choice for every other script), and
// the em size in dots at single height (0: see emDotsFor).
inline constexpr int kMinEmDots = 8;
inline constexpr int kMaxEmDots = 96;
enum class FontProblem { None, NotFound, NotAvailable };
FontProblem setFont(const char *familyOrFile, int emDots);

}  // namespace ostrel::text_layout
