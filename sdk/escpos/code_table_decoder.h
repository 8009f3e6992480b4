// What each byte of a character table's upper half stands for, from the system's own
// converters (private to the SDK).
#pragma once

#include <array>

#include "escpos/code_tables.h"

namespace ostrel::escpos {

// Fills upperHalf[b - 0x80] with the code point of byte b, 0 where the table leaves the
// byte undefined; false when the system has no converter for the table.
bool decodeUpperHalf(const CodeTable &table, std::array<char32_t, 128> &upperHalf);

}  // namespace ostrel::escpos
