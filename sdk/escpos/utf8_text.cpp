#include "escpos/utf8_text.h"

#include <bit>
#include <cstdint>

#include "escpos/code_tables.h"

namespace ostrel::escpos {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr char32_t kByteOrderMark = 0xFEFF;

// Decodes the character at s[at] (a byte of 0x80 or more) into `character`; returns its
// length, or 0 when the bytes there are not well-formed UTF-8.
std::size_t decodeMultiByte(const unsigned char *s, std::size_t at, std::size_t size, char32_t &character) {
    const unsigned char lead = s[at];
    std::size_t length = 0;
    unsigned char secondMin = 0x80;
    unsigned char secondMax = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0Fu;
        if (lead == 0xE0) secondMin = 0xA0;  // shorter forms are overlong
        if (lead == 0xED) secondMax = 0x9F;  // D800-DFFF are surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07u;
        if (lead == 0xF0) secondMin = 0x90;  // overlong
        if (lead == 0xF4) secondMax = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    if (size - at < length) return 0;
    if (s[at + 1] < secondMin || s[at + 1] > secondMax) return 0;
    character = character << 6 | (s[at + 1] & 0x3Fu);
    for (std::size_t i = 2; i < length; ++i) {
        if ((s[at + i] & 0xC0) != 0x80) return 0;
        character = character << 6 | (s[at + i] & 0x3Fu);
    }
    return length;
}

// The tables that hold the longest run of text from `at` on, starting from `tables`
// (those that hold the character at `at`). Characters that no table holds print as '?'
// in any of them; bytes that are not UTF-8 end the run (the caller refuses them).
TableSet tablesHoldingLongestRun(const CodeTableIndex &index, const unsigned char *s, std::size_t at,
                                 std::size_t size, TableSet tables) {
    while (at < size) {
        if (s[at] < 0x80) {
            ++at;
            continue;
        }
        char32_t character = 0;
        const std::size_t length = decodeMultiByte(s, at, size, character);
        if (length == 0) break;
        at += length;
        const Placement *placement = index.find(character);
        if (placement == nullptr) continue;
        const TableSet remaining = tables & placement->tables;
        if (remaining == 0) break;
        tables = remaining;
    }
    return tables;
}

}  // namespace

Utf8Encoding encodeUtf8Text(std::string_view text, std::vector<unsigned char> &out) {
    const CodeTableIndex &index = CodeTableIndex::instance();
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    const std::size_t start = out.size();
    // Non-ASCII characters shrink (two or more UTF-8 bytes become one); only table
    // changes add bytes.
    out.reserve(start + size + 16);

    Utf8Encoding result;
    int current = -1;  // the printer's table as an index in kCodeTables; -1 unknown
    std::size_t at = 0;
    while (at < size) {
        if (s[at] < 0x80) {
            std::size_t end = at + 1;
            while (end < size && s[end] < 0x80) ++end;
            out.insert(out.end(), s + at, s + end);
            at = end;
            continue;
        }
        char32_t character = 0;
        const std::size_t length = decodeMultiByte(s, at, size, character);
        if (length == 0) {
            out.resize(start);
            result.valid = false;
            result.invalidOffset = at;
            return result;
        }
        const std::size_t next = at + length;
        if (character == kByteOrderMark && at == 0) {
            at = next;
            continue;
        }
        const Placement *placement = index.find(character);
        if (placement == nullptr) {
            if (result.unprintable++ == 0) result.firstUnprintable = character;
            out.push_back('?');
        } else {
            if (current < 0 || !(placement->tables & (1u << current))) {
                const TableSet best = tablesHoldingLongestRun(index, s, next, size, placement->tables);
                current = std::countr_zero(static_cast<unsigned>(best));
                out.insert(out.end(), {kEsc, 't', static_cast<unsigned char>(kCodeTables[static_cast<std::size_t>(current)].escT)});
                ++result.tableChanges;
            }
            out.push_back(placement->byte[static_cast<std::size_t>(current)]);
        }
        at = next;
    }
    return result;
}

namespace {

// Walks the characters above ASCII of `text` until an invalid sequence, or one that
// `keepGoing` turns down; where it stopped, or the text's size when it went through.
template <typename KeepGoing>
std::size_t walkAboveAscii(std::string_view text, KeepGoing keepGoing) {
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        if (s[at] < 0x80) {
            ++at;
            continue;
        }
        char32_t character = 0;
        const std::size_t length = decodeMultiByte(s, at, text.size(), character);
        if (length == 0 || !keepGoing(character, at)) return at;
        at += length;
    }
    return text.size();
}

}  // namespace

std::size_t firstInvalidUtf8(std::string_view text) {
    return walkAboveAscii(text, [](char32_t, std::size_t) { return true; });
}

bool tablesHoldAll(std::string_view text, bool atTextStart) {
    const CodeTableIndex &index = CodeTableIndex::instance();
    return walkAboveAscii(text, [&](char32_t character, std::size_t at) {
               const bool byteOrderMark = character == kByteOrderMark && at == 0 && atTextStart;
               return byteOrderMark || index.find(character) != nullptr;
           }) == text.size();
}

}  // namespace ostrel::escpos
