/*
 * Builds the character index once, on the first instance() call, by decoding the upper half of
 * each table and adding its characters one by one. A lookup then goes from the high byte to a
 * block, from the low byte to a slot, and from there to a Placement.
 */
#include "escpos/code_tables.h"

#include "escpos/code_table_decoder.h"

namespace ostrel::escpos {
const CodeTableIndex &CodeTableIndex::instance() {
    static const CodeTableIndex index;
    return index;
}

CodeTableIndex::CodeTableIndex() {
    blockOf_.fill(-1);
    for (int table = 0; table < kCodeTableCount; ++table) {
        std::array<char32_t, 128> upperHalf{};
        if (!decodeUpperHalf(kCodeTables[static_cast<std::size_t>(table)], upperHalf)) continue;
        loaded_ = static_cast<TableSet>(loaded_ | 1u << table);
        // The lower half is ASCII in every table and never needs one.
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const char32_t character = upperHalf[static_cast<std::size_t>(byte - 0x80)];
            // The lower bound also drops the 0 of undefined bytes.
            if (character >= 0x80 && character <= 0xFFFF) add(character, table, static_cast<std::uint8_t>(byte));
        }
    }
}

void CodeTableIndex::add(char32_t character, int table, std::uint8_t byte) {
    std::int16_t &block = blockOf_[character >> 8];
    if (block < 0) {
        block = static_cast<std::int16_t>(blocks_.size());
        blocks_.push_back({});
    }
    // Taken only after blocks_ has grown, since push_back may move the blocks. U+20AC uses block
    // 0x20, entry 0xAC; WPC1252, at index 3, sets bit 0x08.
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
