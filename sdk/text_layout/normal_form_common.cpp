#include "text_layout/normal_form.h"

namespace ostrel::text_layout {

bool isTriviallyNfc(std::string_view text) {
    // A lead byte of 0xCC or more starts a character of U+0300 or above.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0xCC) return false;
    }
    return true;
}

}  // namespace ostrel::text_layout
