// Character tables through the system's code pages (the number in the table's name:
// PC860 is code page 860, WPC1252 code page 1252).
#include <windows.h>

#include <cstdint>

#include "escpos/code_table_decoder.h"

namespace ostrel::escpos {

namespace {

UINT codePageOf(const char *name) {
    UINT number = 0;
    for (const char *at = name; *at != '\0'; ++at) {
        if (*at >= '0' && *at <= '9') number = number * 10 + static_cast<UINT>(*at - '0');
    }
    return number;
}

// Code page 858 is 850 with the euro sign in place of the dotless i; systems without
// its table still have 850's.
constexpr UINT kEuroTable = 858;
constexpr UINT kEuroTableBase = 850;
constexpr int kEuroByte = 0xD5;
constexpr char32_t kEuroSign = 0x20AC;

}  // namespace

bool decodeUpperHalf(const CodeTable &table, std::array<char32_t, 128> &upperHalf) {
    UINT codePage = codePageOf(table.name);
    const bool euroFromBase = codePage == kEuroTable && !IsValidCodePage(kEuroTable);
    if (euroFromBase) codePage = kEuroTableBase;
    if (codePage == 0 || !IsValidCodePage(codePage)) return false;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char in = static_cast<char>(byte);
        wchar_t out[2] = {};
        const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, out, 2);
        // Windows passes the bytes a table leaves undefined through as C1 controls;
        // they hold no character.
        const bool defined = n == 1 && !(out[0] >= 0x80 && out[0] <= 0x9F);
        upperHalf[static_cast<std::size_t>(byte - 0x80)] = defined ? static_cast<char32_t>(out[0]) : 0;
    }
    if (euroFromBase) upperHalf[kEuroByte - 0x80] = kEuroSign;
    return true;
}

}  // namespace ostrel::escpos
