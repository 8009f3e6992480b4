// UTF-8 text to the bytes of the printer's character tables (private to the SDK).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace ostrel::escpos {

struct Utf8Encoding {
    bool valid = true;
    std::size_t invalidOffset = 0;  // the first byte that is not well-formed UTF-8
    std::size_t unprintable = 0;    // characters no table holds, printed as '?'
    char32_t firstUnprintable = 0;
    std::size_t tableChanges = 0;  // ESC t commands sent
};

// Appends the printer bytes of `text` to `out`. The printer's table is taken as unknown:
// the first character above ASCII is preceded by ESC t, and later ones only when the
// table changes. Each run of text goes to the table the printer is in while that table
// holds it, otherwise to the table that holds the longest run from there on (the first
// of kCodeTables among equals), which gives the fewest changes. ASCII (control bytes
// included) goes out unchanged, a byte order mark at the start is dropped, a character
// no table holds becomes '?'. Invalid UTF-8 (overlong forms, surrogates, code points
// past U+10FFFF, cut sequences) leaves `out` as it was.
Utf8Encoding encodeUtf8Text(std::string_view text, std::vector<unsigned char> &out);

// The offset of the first byte that is not well-formed UTF-8, or text.size().
std::size_t firstInvalidUtf8(std::string_view text);

// True when every character of `text` (well-formed UTF-8) is ASCII or in a table; a byte
// order mark counts as held at the start of the whole text (`atTextStart`).
bool tablesHoldAll(std::string_view text, bool atTextStart);

}  // namespace ostrel::escpos
