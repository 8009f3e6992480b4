// Unicode normalisation form C (private to the SDK): a letter followed by a combining
// accent becomes the one precomposed character that the printer's tables hold.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::text_layout {

// `text` in NFC, or `text` unchanged when it already is (most receipt text: every
// character below U+0300 is its own normal form) or when the conversion fails. `text`
// must be well-formed UTF-8.
std::string toNfc(std::string_view text);

// True when no character of `text` can change under NFC: all of it lies below U+0300.
bool isTriviallyNfc(std::string_view text);

}  // namespace ostrel::text_layout
