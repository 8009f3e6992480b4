// The printer's single-byte character tables (selected with ESC t) as one index from
// Unicode characters to the tables that hold them, built once from glibc's iconv.
// Private to the SDK.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ostrel::escpos {

struct CodeTable {
    int escT;               // the table's number in ESC t n
    const char *name;       // as the printer's manual names it
    const char *iconvName;  // as glibc's iconv names it
};

inline constexpr int kCodeTableCount = 9;

// In order of preference: when several tables hold a run of text, the first one wins.
// Portuguese first (the printer's factory table), then the Western European tables,
// then those of other languages.
inline constexpr std::array<CodeTable, kCodeTableCount> kCodeTables{{
    {3, "PC860", "IBM860"},
    {2, "PC850", "IBM850"},
    {19, "PC858", "IBM858"},
    {16, "WPC1252", "CP1252"},
    {0, "PC437", "IBM437"},
    {4, "PC863", "IBM863"},
    {5, "PC865", "IBM865"},
    {18, "PC852", "IBM852"},
    {17, "PC866", "IBM866"},
}};

// One bit per entry of kCodeTables.
using TableSet = std::uint16_t;

// Where a character above ASCII can be printed: the tables that hold it and its byte in
// each of them (bytes of the other tables are 0).
struct Placement {
    TableSet tables = 0;
    std::array<std::uint8_t, kCodeTableCount> byte{};
};

class CodeTableIndex {
public:
    // Built on first use, from any thread; later calls cost nothing.
    static const CodeTableIndex &instance();

    // nullptr when no table holds the character (every table holds ASCII as itself).
    const Placement *find(char32_t character) const {
        if (character > 0xFFFF) return nullptr;
        const std::int16_t block = blockOf_[character >> 8];
        if (block < 0) return nullptr;
        const std::uint16_t slot = blocks_[static_cast<std::size_t>(block)][character & 0xFF];
        return slot == 0 ? nullptr : &placements_[slot - 1u];
    }

    // The tables iconv could provide; a table it lacks holds nothing in the index.
    TableSet loaded() const { return loaded_; }

private:
    CodeTableIndex();
    void add(char32_t character, int table, std::uint8_t byte);

    // Every table character lies in the Basic Multilingual Plane: 256 blocks of 256, of
    // which only the few that hold table characters are allocated.
    std::array<std::int16_t, 256> blockOf_{};
    std::vector<std::array<std::uint16_t, 256>> blocks_;  // slot + 1 in placements_, 0 none
    std::vector<Placement> placements_;
    TableSet loaded_ = 0;
};

}  // namespace ostrel::escpos
