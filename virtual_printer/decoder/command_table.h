// The receipt commands the printer knows, one row each: the bytes that start the command,
// the layout of what follows, and its name in the transcript.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "decoder/command.h"

namespace vp {

enum class Shape : std::uint8_t {
    None,
    Fixed1,
    Fixed2,
    Fixed3,
    CutMode,          // m, and n as well when m is 65 or 66
    LenLE16,          // pL pH, then pL + 256 pH bytes
    SelectorLenLE16,  // one selector byte, pL pH, then pL + 256 pH bytes
    ColumnImage,      // m nL nH, then n columns of 1 or 3 bytes
    RasterImage,      // m xL xH yL yH, then x * y bytes
    Barcode,          // m, then NUL-terminated data (m 0-6) or n and n bytes (m 65-79)
    NulList,          // bytes up to a NUL
    Symbol2D,         // v r k nL nH, then nL + 256 nH bytes
    DownloadImage,    // n wL wH hL hH, then w * h bytes
    CountedText,      // n, then n bytes
    RasterRow,        // count 0x16 wb, then wb bytes
};

struct CommandRow {
    std::string_view prefix;
    Shape shape;
    Op op;
    std::string_view name;
};

// How the bytes after a prefix divide up, once enough of them are there.
struct ShapeLayout {
    enum class Status { Complete, NeedMore, Invalid } status = Status::NeedMore;
    std::size_t paramCount = 0;   // fixed parameter bytes
    std::size_t dataLength = 0;   // payload after the parameters
    std::size_t trailerCount = 0; // terminator after the payload
};

ShapeLayout measureShape(Shape shape, std::span<const std::uint8_t> afterPrefix);

// The rows that apply in configuration mode, tried before the receipt rows.
std::span<const CommandRow> configurationCommands();
std::span<const CommandRow> receiptCommands();

}  // namespace vp
