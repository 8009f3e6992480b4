// Character tables through glibc's iconv.
#include <iconv.h>

#include <cstdint>

#include "escpos/code_table_decoder.h"

namespace ostrel::escpos {

namespace {

// Decodes one byte of the table that `decoder` reads into a code point; 0 when the
// table leaves the byte undefined.
char32_t decodeByte(iconv_t decoder, std::uint8_t byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[8] = {};
    char *inAt = in;
    char *outAt = reinterpret_cast<char *>(out);
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    if (iconv(decoder, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1)) return 0;
    // One byte is one character in these tables: exactly four bytes of UTF-32LE.
    if (sizeof out - outLeft != 4) return 0;
    return static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 | static_cast<char32_t>(out[2]) << 16 |
           static_cast<char32_t>(out[3]) << 24;
}

}  // namespace

bool decodeUpperHalf(const CodeTable &table, std::array<char32_t, 128> &upperHalf) {
    iconv_t decoder = iconv_open("UTF-32LE", table.iconvName);
    if (decoder == reinterpret_cast<iconv_t>(-1)) return false;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        upperHalf[static_cast<std::size_t>(byte - 0x80)] = decodeByte(decoder, static_cast<std::uint8_t>(byte));
    }
    iconv_close(decoder);
    return true;
}

}  // namespace ostrel::escpos
