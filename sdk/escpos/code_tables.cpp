#include "escpos/code_tables.h"

#include <iconv.h>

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

const CodeTableIndex &CodeTableIndex::instance() {
    static const CodeTableIndex index;
    return index;
}

CodeTableIndex::CodeTableIndex() {
    blockOf_.fill(-1);
    for (int table = 0; table < kCodeTableCount; ++table) {
        iconv_t decoder = iconv_open("UTF-32LE", kCodeTables[static_cast<std::size_t>(table)].iconvName);
        if (decoder == reinterpret_cast<iconv_t>(-1)) continue;
        loaded_ = static_cast<TableSet>(loaded_ | 1u << table);
        // The lower half is ASCII in every table and never needs one.
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const char32_t character = decodeByte(decoder, static_cast<std::uint8_t>(byte));
            if (character >= 0x80 && character <= 0xFFFF) add(character, table, static_cast<std::uint8_t>(byte));
        }
        iconv_close(decoder);
    }
}

void CodeTableIndex::add(char32_t character, int table, std::uint8_t byte) {
    std::int16_t &block = blockOf_[character >> 8];
    if (block < 0) {
        block = static_cast<std::int16_t>(blocks_.size());
        blocks_.push_back({});
    }
    std::uint16_t &slot = blocks_[static_cast<std::size_t>(block)][character & 0xFF];
    if (slot == 0) {
        placements_.push_back({});
        slot = static_cast<std::uint16_t>(placements_.size());
    }
    Placement &placement = placements_[slot - 1u];
    const TableSet bit = static_cast<TableSet>(1u << table);
    // A character a table holds twice prints with its first byte.
    if (placement.tables & bit) return;
    placement.tables = static_cast<TableSet>(placement.tables | bit);
    placement.byte[static_cast<std::size_t>(table)] = byte;
}

}  // namespace ostrel::escpos
