// One decoded command of the byte stream: what the decoder hands to the printer model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

using Bytes = std::vector<std::uint8_t>;

enum class Op : std::uint8_t {
    // Text and line control
    Text, LineFeed, CarriageReturn, Tab, FormFeed, CancelLine,
    // Print modes and layout
    Initialize, PrintMode, RightSpacing, AbsolutePosition, RelativePosition, Underline,
    DefaultLineSpacing, LineSpacing, TabPositions, Bold, DoubleStrike, FeedDots, FeedLines,
    Font, Rotate90, Align, CodePage, UpsideDown, CharacterSize, Inverse, LeftMargin,
    PrintAreaWidth,
    // Paper, drawer, status
    Cut, PartialCut, DrawerPulse, RealtimeRequest, RealtimeStatus, TransmitStatus,
    PrinterInfo, TaskStatus, TestPrint, LabelStatusQuery, RealtimeEnquiry, AutomaticStatus,
    // Barcodes
    BarcodeWidth, BarcodeHeight, HriPosition, HriFont, Barcode, Symbol2DSelect,
    Symbol2DPrint, Symbol2DFunction,
    // Pictures
    ColumnImage, RasterImage, RasterFrame, RasterRow, DownloadImage, PrintStoredImage,
    // Configuration mode
    ConfigEnter, ConfigLeave, ConfigUsbClass, ConfigBuzzer, ConfigSpeed, ConfigReprint,
    ConfigNearEndSensor, ConfigFont, ConfigDensity, ConfigLanguage, ConfigMaker, ConfigModel,
    // Label languages: one text line each (a CPCL graphic carries its rows as data)
    CpclLine, CpclGraphic, TsplLine,
    // Known commands with no effect on the simulation
    Ignored,
    // Bytes that are no command the printer knows, and a command cut short at the end
    Unknown, Incomplete, Oversized,
};

struct Command {
    Op op = Op::Unknown;
    std::string_view name;  // human-readable name of the command
    Bytes params;           // the fixed parameter bytes after the command's prefix
    Bytes data;             // variable payload: text, picture rows, barcode data, unknown bytes
    std::size_t length = 0; // stream bytes the command stands for (a skipped payload included)
};

// Whether the printer acts on the command as soon as it arrives, ahead of what waits in
// its print buffer (DLE EOT, DLE ENQ, DLE DC4).
inline bool isRealtime(Op op) { return op == Op::RealtimeStatus || op == Op::RealtimeEnquiry || op == Op::RealtimeRequest; }

// One line of the transcript for a command.
std::string describe(const Command &command);

}  // namespace vp
