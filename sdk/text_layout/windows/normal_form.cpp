// NFC through the system's NormalizeString, on UTF-16.
#include "text_layout/normal_form.h"

#include <windows.h>

#include <winnls.h>

#include <vector>

namespace ostrel::text_layout {

std::string toNfc(std::string_view text) {
    // The size cap lets the byte count fit the int that the Windows calls take.
    if (isTriviallyNfc(text) || text.size() > 0x3FFFFFFF) return std::string(text);
    const int size = static_cast<int>(text.size());
    // A null buffer only measures. The flag makes ill-formed UTF-8 give 0, so such text comes back
    // unchanged instead of with replacement characters.
    const int wideSize = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (wideSize <= 0) return std::string(text);
    std::vector<wchar_t> wide(static_cast<std::size_t>(wideSize));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), wideSize);
    // NFC never makes a text longer than three times itself.
    std::vector<wchar_t> normal(static_cast<std::size_t>(wideSize) * 3 + 16);
    // "e" plus U+0301 is 3 bytes and 2 wide units: the buffer holds 22, normalSize is 1 and
    // outSize below is 2.
    const int normalSize =
        NormalizeString(NormalizationC, wide.data(), wideSize, normal.data(), static_cast<int>(normal.size()));
    if (normalSize <= 0) return std::string(text);
    // Converts normalSize units, not the whole buffer, whose tail is unused.
    const int outSize = WideCharToMultiByte(CP_UTF8, 0, normal.data(), normalSize, nullptr, 0, nullptr, nullptr);
    if (outSize <= 0) return std::string(text);
    std::string result(static_cast<std::size_t>(outSize), '\0');
    WideCharToMultiByte(CP_UTF8, 0, normal.data(), normalSize, result.data(), outSize, nullptr, nullptr);
    return result;
}

}  // namespace ostrel::text_layout
