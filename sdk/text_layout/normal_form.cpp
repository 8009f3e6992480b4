// NFC through libunistring, which every Debian system already carries (libidn2 and
// GnuTLS depend on it) and which also gives the line breaks of the pictured lines.
#include "text_layout/normal_form.h"

#include <uninorm.h>

#include <cstdint>
#include <cstdlib>

namespace ostrel::text_layout {

std::string toNfc(std::string_view text) {
    if (isTriviallyNfc(text)) return std::string(text);
    std::size_t length = 0;
    std::uint8_t *normal =
        u8_normalize(UNINORM_NFC, reinterpret_cast<const std::uint8_t *>(text.data()), text.size(), nullptr, &length);
    if (normal == nullptr) return std::string(text);
    std::string result(reinterpret_cast<const char *>(normal), length);
    std::free(normal);
    return result;
}

}  // namespace ostrel::text_layout
