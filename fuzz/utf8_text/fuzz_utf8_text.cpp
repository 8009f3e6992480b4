// The UTF-8 text encoder over arbitrary bytes. Checks, for every input:
// - it refuses exactly what glibc's UTF-8 decoder refuses, at the same offset, and then
//   leaves the output untouched;
// - otherwise, the output read back through the tables it selects with ESC t (decoded by
//   iconv) is the input, with '?' for the characters no table holds and without a leading
//   byte order mark, and it uses the fewest table changes any encoding of it could.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "escpos/code_tables.h"
#include "escpos/utf8_text.h"

using namespace ostrel::escpos;

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

struct Decoded {
    std::vector<char32_t> characters;
    std::size_t validBytes = 0;  // bytes before the first ill-formed sequence
    bool valid = true;
};

Decoded decodeWithIconv(iconv_t decoder, const unsigned char *data, std::size_t size) {
    Decoded decoded;
    std::vector<unsigned char> out(size * 4 + 4);
    char *in = const_cast<char *>(reinterpret_cast<const char *>(data));
    char *outAt = reinterpret_cast<char *>(out.data());
    std::size_t inLeft = size;
    std::size_t outLeft = out.size();
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    if (iconv(decoder, &in, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) decoded.valid = false;
    decoded.validBytes = size - inLeft;
    for (std::size_t at = 0; at + 4 <= out.size() - outLeft; at += 4) {
        decoded.characters.push_back(static_cast<char32_t>(out[at]) | static_cast<char32_t>(out[at + 1]) << 8 |
                                     static_cast<char32_t>(out[at + 2]) << 16 |
                                     static_cast<char32_t>(out[at + 3]) << 24);
    }
    return decoded;
}

// The fewest ESC t an encoding of these characters needs, the printer's table unknown.
std::size_t fewestTableChanges(const CodeTableIndex &index, const std::vector<char32_t> &characters) {
    constexpr std::size_t kNever = SIZE_MAX / 2;
    std::array<std::size_t, kCodeTableCount> cost{};
    bool started = false;
    for (char32_t c : characters) {
        if (c < 0x80) continue;
        const Placement *placement = index.find(c);
        if (placement == nullptr) continue;
        const std::size_t cheapest = *std::min_element(cost.begin(), cost.end());
        for (int t = 0; t < kCodeTableCount; ++t) {
            std::size_t &at = cost[static_cast<std::size_t>(t)];
            if (!(placement->tables & (1u << t))) {
                at = kNever;
            } else {
                at = started ? std::min(at, cheapest + 1) : 1;
            }
        }
        started = true;
    }
    return started ? *std::min_element(cost.begin(), cost.end()) : 0;
}

// Reads the printer bytes back into characters through the tables ESC t selects.
std::vector<char32_t> readBack(const std::vector<unsigned char> &bytes, std::size_t &tableChanges) {
    static std::array<iconv_t, 256> decoders = [] {
        std::array<iconv_t, 256> opened{};
        opened.fill(reinterpret_cast<iconv_t>(-1));
        for (const CodeTable &table : kCodeTables) {
            opened[static_cast<std::size_t>(table.escT)] = iconv_open("UTF-32LE", table.iconvName);
        }
        return opened;
    }();
    std::vector<char32_t> characters;
    iconv_t table = reinterpret_cast<iconv_t>(-1);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == 0x1B && at + 2 < bytes.size() && bytes[at + 1] == 't') {
            table = decoders[bytes[at + 2]];
            check(table != reinterpret_cast<iconv_t>(-1));
            ++tableChanges;
            at += 2;
            continue;
        }
        if (bytes[at] < 0x80) {
            characters.push_back(bytes[at]);
            continue;
        }
        check(table != reinterpret_cast<iconv_t>(-1));  // no byte above ASCII before ESC t
        const Decoded one = decodeWithIconv(table, &bytes[at], 1);
        check(one.valid && one.characters.size() == 1);
        characters.push_back(one.characters[0]);
    }
    return characters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static iconv_t utf8 = iconv_open("UTF-32LE", "UTF-8");
    const CodeTableIndex &index = CodeTableIndex::instance();
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    std::vector<unsigned char> out = {0x55};  // the encoder appends after what is there
    const Utf8Encoding encoding = encodeUtf8Text(text, out);
    const Decoded expected = decodeWithIconv(utf8, data, size);
    check(encoding.valid == expected.valid);
    if (!encoding.valid) {
        check(encoding.invalidOffset == expected.validBytes);
        check(out == std::vector<unsigned char>{0x55});
        return 0;
    }
    out.erase(out.begin());

    // An ESC t written by the caller would read as the encoder's own: such texts are only
    // checked for validity.
    if (text.find("\x1bt") != std::string_view::npos) return 0;

    std::vector<char32_t> wanted;
    std::size_t unprintable = 0;
    for (std::size_t i = 0; i < expected.characters.size(); ++i) {
        const char32_t c = expected.characters[i];
        if (i == 0 && c == 0xFEFF) continue;
        const bool printable = c < 0x80 || index.find(c) != nullptr;
        if (!printable) ++unprintable;
        wanted.push_back(printable ? c : U'?');
    }
    std::size_t tableChanges = 0;
    check(readBack(out, tableChanges) == wanted);
    check(encoding.unprintable == unprintable);
    check(encoding.tableChanges == tableChanges);
    check(tableChanges == fewestTableChanges(index, expected.characters));
    return 0;
}
