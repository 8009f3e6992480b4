// Character tables selected by ESC t: single bytes to Unicode code points.
#pragma once

#include <cstdint>
#include <string_view>

namespace vp {

// PC860 (Portuguese), the printer's factory table.
inline constexpr int kDefaultCodePage = 3;

bool isKnownCodePage(int number);
std::string_view codePageName(int number);
// Unknown table numbers decode with the factory table.
char32_t decodeByte(int codePage, std::uint8_t byte);

}  // namespace vp
