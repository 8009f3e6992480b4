/*
 * Two constant tables tie the byte prefixes of commands to an operation, a shape and a readable
 * name, and measureShape works out from a shape how far such a command reaches. It is given the
 * bytes that follow the prefix and answers with the number of parameter bytes, the payload length
 * and a possible trailer, or says that more bytes are needed or that the bytes are invalid.
 * Nothing is consumed or remembered between calls, so the same command can be measured again from
 * its start once more bytes have come.
 */
#include "decoder/command_table.h"

#include <algorithm>

namespace vp {
namespace {

using namespace std::string_view_literals;

// Longer prefixes come before shorter ones that start the same way.
constexpr CommandRow kReceiptCommands[] = {
    {"\x0a"sv, Shape::None, Op::LineFeed, "LF print and line feed"},
    {"\x0d"sv, Shape::None, Op::CarriageReturn, "CR carriage return"},
    {"\x09"sv, Shape::None, Op::Tab, "HT horizontal tab"},
    {"\x0c"sv, Shape::None, Op::FormFeed, "FF feed to black mark"},
    {"\x18"sv, Shape::None, Op::CancelLine, "CAN cancel line"},
    {"\x10\x04"sv, Shape::Fixed1, Op::RealtimeStatus, "DLE EOT real-time status"},
    {"\x10\x05"sv, Shape::Fixed1, Op::RealtimeEnquiry, "DLE ENQ real-time request"},
    {"\x10\x14"sv, Shape::Fixed3, Op::RealtimeRequest, "DLE DC4 real-time request"},
    {"\x15"sv, Shape::RasterRow, Op::RasterRow, "raster row"},
    {"\x1b\x09"sv, Shape::None, Op::ConfigEnter, "ESC HT enter configuration mode"},
    {"\x1b\x40"sv, Shape::None, Op::Initialize, "ESC @ initialise"},
    {"\x1b!?"sv, Shape::None, Op::LabelStatusQuery, "ESC ! ? label status query"},
    {"\x1b!"sv, Shape::Fixed1, Op::PrintMode, "ESC ! print mode"},
    {"\x1b "sv, Shape::Fixed1, Op::RightSpacing, "ESC SP right-side character spacing"},
    {"\x1b$"sv, Shape::Fixed2, Op::AbsolutePosition, "ESC $ absolute print position"},
    {"\x1b%"sv, Shape::Fixed1, Op::Ignored, "ESC % user-defined characters"},
    {"\x1b-"sv, Shape::Fixed1, Op::Underline, "ESC - underline"},
    {"\x1b\x32"sv, Shape::None, Op::DefaultLineSpacing, "ESC 2 default line spacing"},
    {"\x1b\x33"sv, Shape::Fixed1, Op::LineSpacing, "ESC 3 line spacing"},
    {"\x1b="sv, Shape::Fixed1, Op::Ignored, "ESC = select peripheral device"},
    {"\x1b\x44"sv, Shape::NulList, Op::TabPositions, "ESC D tab positions"},
    {"\x1b\x45"sv, Shape::Fixed1, Op::Bold, "ESC E emphasised"},
    {"\x1b\x47"sv, Shape::Fixed1, Op::DoubleStrike, "ESC G double-strike"},
    {"\x1b\x4a"sv, Shape::Fixed1, Op::FeedDots, "ESC J print and feed dots"},
    {"\x1b\x4d"sv, Shape::Fixed1, Op::Font, "ESC M character font"},
    {"\x1b\x52"sv, Shape::Fixed1, Op::Ignored, "ESC R international character set"},
    {"\x1b\x55"sv, Shape::Fixed1, Op::Ignored, "ESC U unidirectional printing"},
    {"\x1b\x56"sv, Shape::Fixed1, Op::Rotate90, "ESC V 90-degree rotation"},
    {"\x1b\x5a"sv, Shape::Symbol2D, Op::Symbol2DPrint, "ESC Z print two-dimensional code"},
    {"\x1b\\"sv, Shape::Fixed2, Op::RelativePosition, "ESC \\ relative print position"},
    {"\x1b\x61"sv, Shape::Fixed1, Op::Align, "ESC a justification"},
    {"\x1b\x63\x33"sv, Shape::Fixed1, Op::Ignored, "ESC c 3 paper sensors for paper-end signals"},
    {"\x1b\x63\x34"sv, Shape::Fixed1, Op::Ignored, "ESC c 4 paper sensors to stop printing"},
    {"\x1b\x63\x35"sv, Shape::Fixed1, Op::Ignored, "ESC c 5 panel buttons"},
    {"\x1b\x64"sv, Shape::Fixed1, Op::FeedLines, "ESC d print and feed lines"},
    {"\x1b\x65"sv, Shape::Fixed1, Op::Ignored, "ESC e print and reverse feed lines"},
    {"\x1b\x69"sv, Shape::None, Op::PartialCut, "ESC i partial cut"},
    {"\x1b\x6d"sv, Shape::None, Op::PartialCut, "ESC m partial cut"},
    {"\x1b\x70"sv, Shape::Fixed3, Op::DrawerPulse, "ESC p drawer pulse"},
    {"\x1b\x74"sv, Shape::Fixed1, Op::CodePage, "ESC t character code table"},
    {"\x1b{"sv, Shape::Fixed1, Op::UpsideDown, "ESC { upside-down printing"},
    {"\x1b*"sv, Shape::ColumnImage, Op::ColumnImage, "ESC * column bit image"},
    {"\x1b\xfe"sv, Shape::DownloadImage, Op::DownloadImage, "ESC FE download image"},
    {"\x1d!"sv, Shape::Fixed1, Op::CharacterSize, "GS ! character size"},
    {"\x1d(A"sv, Shape::LenLE16, Op::TestPrint, "GS ( A test print"},
    {"\x1d(H"sv, Shape::LenLE16, Op::TaskStatus, "GS ( H process id response"},
    {"\x1d(k"sv, Shape::LenLE16, Op::Symbol2DFunction, "GS ( k two-dimensional code"},
    {"\x1d("sv, Shape::SelectorLenLE16, Op::Ignored, "GS ( extended command"},
    {"\x1d\x42"sv, Shape::Fixed1, Op::Inverse, "GS B white/black reverse"},
    {"\x1d\x44"sv, Shape::Fixed1, Op::RasterFrame, "GS D raster frame"},
    {"\x1d\x48"sv, Shape::Fixed1, Op::HriPosition, "GS H HRI position"},
    {"\x1d\x49"sv, Shape::Fixed1, Op::PrinterInfo, "GS I printer information"},
    {"\x1d\x4c"sv, Shape::Fixed2, Op::LeftMargin, "GS L left margin"},
    {"\x1d\x50"sv, Shape::Fixed2, Op::Ignored, "GS P motion units"},
    {"\x1d\x56"sv, Shape::CutMode, Op::Cut, "GS V cut"},
    {"\x1d\x57"sv, Shape::Fixed2, Op::PrintAreaWidth, "GS W print area width"},
    {"\x1d\x5a"sv, Shape::Fixed1, Op::Symbol2DSelect, "GS Z two-dimensional code type"},
    {"\x1d\x61"sv, Shape::Fixed1, Op::AutomaticStatus, "GS a automatic status back"},
    {"\x1d\x62"sv, Shape::Fixed1, Op::Ignored, "GS b smoothing"},
    {"\x1d\x66"sv, Shape::Fixed1, Op::HriFont, "GS f HRI font"},
    {"\x1d\x68"sv, Shape::Fixed1, Op::BarcodeHeight, "GS h barcode height"},
    {"\x1d\x6b"sv, Shape::Barcode, Op::Barcode, "GS k barcode"},
    {"\x1d\x72"sv, Shape::Fixed1, Op::TransmitStatus, "GS r transmit status"},
    {"\x1d\x76\x30"sv, Shape::RasterImage, Op::RasterImage, "GS v 0 raster bit image"},
    {"\x1d\x77"sv, Shape::Fixed1, Op::BarcodeWidth, "GS w barcode module width"},
    {"\x1c\x50"sv, Shape::Fixed1, Op::PrintStoredImage, "FS P print stored image"},
    {"\x1c!"sv, Shape::Fixed1, Op::Ignored, "FS ! two-byte character print mode"},
    {"\x1c&"sv, Shape::None, Op::Ignored, "FS & two-byte character mode on"},
    {"\x1c."sv, Shape::None, Op::Ignored, "FS . two-byte character mode off"},
    {"\x1c-"sv, Shape::Fixed1, Op::Ignored, "FS - two-byte character underline"},
    {"\x1c\x57"sv, Shape::Fixed1, Op::Ignored, "FS W two-byte character quadruple size"},
};

// These rows need a table of their own because the same prefixes mean other things outside
// configuration mode: 1B 21 sets the default font here but the print mode among the receipt
// commands, and 1B 2A takes one byte here but starts a column image there. No prefix here begins
// another, so their order is free.
constexpr CommandRow kConfigurationCommands[] = {
    {"\x1b\x15"sv, Shape::None, Op::ConfigLeave, "ESC NAK leave configuration mode"},
    {"\x1b\x3a"sv, Shape::Fixed1, Op::ConfigUsbClass, "config USB class"},
    {"\x1b\x1f"sv, Shape::Fixed1, Op::ConfigBuzzer, "config buzzer"},
    {"\x1b\x1e"sv, Shape::Fixed1, Op::ConfigSpeed, "config print speed"},
    {"\x1b\x2a"sv, Shape::Fixed1, Op::ConfigReprint, "config reprint after paper-out"},
    {"\x1b\x35"sv, Shape::Fixed1, Op::ConfigNearEndSensor, "config paper-near-end sensor"},
    {"\x1b\x21"sv, Shape::Fixed1, Op::ConfigFont, "config default font"},
    {"\x1b\xfd"sv, Shape::Fixed1, Op::ConfigDensity, "config print density"},
    {"\x1b\x16"sv, Shape::Fixed1, Op::ConfigLanguage, "config language"},
    {"\x1b\x1b"sv, Shape::CountedText, Op::ConfigMaker, "config maker name"},
    {"\x1b\x1c"sv, Shape::CountedText, Op::ConfigModel, "config model name"},
};

// Both limits count the data without its closing zero.
constexpr std::size_t kMaxBarcodeData = 255;
constexpr std::size_t kMaxTabPositions = 32;

// Low byte first: 2C 01 gives 0x2C + (1 << 8) = 300. The span is not bounds-checked, so the caller
// must first make sure that the byte at + 1 exists.
unsigned le16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes[at] | (static_cast<unsigned>(bytes[at + 1]) << 8);
}

// Complete means only that the parameters are there. The payload may still be on its way: a raster
// header announcing 4800 bytes is Complete with dataLength 4800 before the first of them arrives,
// and the caller has to compare that length with what it holds.
ShapeLayout fixed(std::size_t params, std::size_t available, std::size_t data = 0) {
    ShapeLayout layout;
    layout.paramCount = params;
    layout.dataLength = data;
    layout.status = available >= params ? ShapeLayout::Status::Complete : ShapeLayout::Status::NeedMore;
    return layout;
}

ShapeLayout invalid() {
    ShapeLayout layout;
    layout.status = ShapeLayout::Status::Invalid;
    return layout;
}

// The answer for short input is whatever a default ShapeLayout holds, so changing the defaults of
// that type changes the length checks below.
ShapeLayout needMore() { return ShapeLayout{}; }

// Measures a list closed by a zero byte, after start parameter bytes. The search window is one
// byte longer than maxLength to leave room for the zero, and start must not exceed the size of
// bytes.
ShapeLayout terminated(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t maxLength) {
    std::size_t limit = std::min(bytes.size(), start + maxLength + 1);
    auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(limit), 0);
    // No zero in the window has two meanings. With maxLength 32 and start 0, 32 non-zero bytes may
    // still be followed by the zero, so more input is awaited; a 33rd makes the list too long and
    // it is refused, which keeps an unterminated list from waiting for ever.
    if (end == bytes.begin() + static_cast<std::ptrdiff_t>(limit)) {
        return limit - start > maxLength ? invalid() : needMore();
    }
    // The zero is counted as trailer, not data. For the barcode bytes 4, '1', '2', '3', 0 with
    // start 1, the zero is at index 4: one parameter, 4 - 1 = 3 data bytes and one trailer make up
    // the five. A zero straight away gives an empty but complete list.
    ShapeLayout layout = fixed(start, bytes.size(), static_cast<std::size_t>(end - bytes.begin()) - start);
    layout.trailerCount = 1;
    return layout;
}

}  // namespace

// Each case that looks into b checks n first, because indexing past the span is undefined. A new
// shape has to keep that order.
ShapeLayout measureShape(Shape shape, std::span<const std::uint8_t> b) {
    const std::size_t n = b.size();
    switch (shape) {
        case Shape::None: return fixed(0, n);
        case Shape::Fixed1: return fixed(1, n);
        case Shape::Fixed2: return fixed(2, n);
        case Shape::Fixed3: return fixed(3, n);
        case Shape::CutMode:
            if (n < 1) return needMore();
            // Modes 65 and 66 carry a second parameter byte. If only the mode has arrived,
            // fixed(2, 1) asks for more by itself.
            return fixed(b[0] == 65 || b[0] == 66 ? 2 : 1, n);
        case Shape::LenLE16:
            if (n < 2) return needMore();
            return fixed(2, n, le16(b, 0));
        // Here the prefix ends before the selector byte, so the length sits one byte further on
        // than in LenLE16, whose prefixes include it.
        case Shape::SelectorLenLE16:
            if (n < 3) return needMore();
            return fixed(3, n, le16(b, 1));
        case Shape::ColumnImage: {
            if (n < 3) return needMore();
            std::uint8_t m = b[0];
            if (m != 0 && m != 1 && m != 32 && m != 33) return invalid();
            // Modes 32 and 33 take three bytes for each column, 0 and 1 take one: 300 columns are
            // 900 bytes in mode 33 and 300 in mode 0.
            return fixed(3, n, le16(b, 1) * (m >= 32 ? 3u : 1u));
        }
        case Shape::RasterImage:
            if (n < 5) return needMore();
            // The first byte is a parameter that does not affect the size. The two counts multiply
            // straight to bytes: 48 by 100 gives 4800, and a zero in either gives no payload.
            return fixed(5, n, static_cast<std::size_t>(le16(b, 1)) * le16(b, 3));
        case Shape::Barcode:
            if (n < 1) return needMore();
            // The first byte selects the form. Values 0 to 6 are followed by data up to a zero; 65
            // to 79 by a count and then that many bytes, so 73, 5 means two parameters and five
            // data bytes. In the counted form a zero is ordinary data.
            if (b[0] <= 6) return terminated(b, 1, kMaxBarcodeData);
            if (b[0] >= 65 && b[0] <= 79) {
                if (n < 2) return needMore();
                return fixed(2, n, b[1]);
            }
            return invalid();
        // Start is 0, so the tab stops are all reported as data and there are no parameters.
        case Shape::NulList: return terminated(b, 0, kMaxTabPositions);
        case Shape::Symbol2D:
            if (n < 5) return needMore();
            // Three parameter bytes come before the length, which is why it is read at 3.
            return fixed(5, n, le16(b, 3));
        case Shape::DownloadImage:
            if (n < 5) return needMore();
            return fixed(5, n, static_cast<std::size_t>(le16(b, 1)) * le16(b, 3));
        case Shape::CountedText:
            if (n < 1) return needMore();
            // A count of zero is accepted and gives an empty text.
            return fixed(1, n, b[0]);
        case Shape::RasterRow:
            if (n < 3) return needMore();
            // The second byte is a fixed marker; without it the bytes are refused, though only
            // after three have arrived. The row length is a single byte, so a row has at most 255
            // bytes.
            if (b[1] != 0x16) return invalid();
            return fixed(3, n, b[2]);
    }
    // Reached only by a value of Shape that has no case above.
    return invalid();
}

std::span<const CommandRow> configurationCommands() { return kConfigurationCommands; }
// The span keeps the order of the table, on which a search for the first match depends: 1B 21 3F
// is the label status query only because its row stands before 1B 21, which would otherwise take
// 3F as a print mode. The array is static, so the span stays valid for the whole run.
std::span<const CommandRow> receiptCommands() { return kReceiptCommands; }

}  // namespace vp
