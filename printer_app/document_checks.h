// What the printer application checks in every document before the document holds the
// printer: its format, the sizes and rows it declares, a file cut short or damaged. A
// refusal is a sentence for the job's message. Needs no PAPPL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <cups/raster.h>

#include "graphics/image_source.h"

namespace mtxapp {

enum class DocumentFormat { Unknown, Png, Jpeg, PwgRaster, AppleRaster };

// The format the document's first bytes show, whatever the client called it.
DocumentFormat sniffFormat(ostrel::image::ByteInput &input);

// Where a document prints: the roll's printable width and the longest receipt it takes.
struct PrintArea {
    unsigned widthDots = 576;
    unsigned maxRows = 0;
};

// The rows of a receipt `lengthMm` long at the printer's 203 dpi.
unsigned rowsForLength(int lengthMm);

// Pictures are decoded at most this large: a 8000 x 8000 photo, about a second's work.
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{64} << 20;

struct CheckedPicture {
    // The picture's rows at its own size, ready to print; null when it is refused.
    std::unique_ptr<ostrel::image::RowSource> source;
    unsigned width = 0;   // the printed size: the print area's width, the aspect kept
    unsigned height = 0;
    std::string problem;  // why it is refused
};

// Whether `keepGoing` still wants the check (false: the job was cancelled).
using KeepGoing = std::function<bool()>;

// A PNG or JPEG picture, fitted to the print area's width: its header and structure read,
// its size bounded, and every row decoded once, so that a damaged picture is refused
// before any of it prints. The source returned starts again at the first row.
CheckedPicture checkPicture(ostrel::image::ByteInput &input, const PrintArea &area, const KeepGoing &keepGoing = {});

// A page of a PWG or Apple raster stream as its header declares it.
struct RasterPageHeader {
    unsigned width = 0;
    unsigned height = 0;
    unsigned bitsPerColor = 0;
    unsigned bitsPerPixel = 0;
    unsigned bytesPerLine = 0;
    unsigned colorOrder = 0;  // 0: chunked, the only order a grey page has
    unsigned colorSpace = 0;  // CUPS's numbers: 0 white and 18 sGray (grey), 3 black (1 bit)
    unsigned xResolution = 0;
    unsigned yResolution = 0;
};

// The fields of a page header as libcups read it from the stream; its enumerated fields
// (colour order and space) are read as the plain numbers any stream may set them to.
RasterPageHeader rasterPageHeaderOf(const cups_page_header2_t &header);

// Why the page cannot be printed (empty when it can): not black or grey, not 203 dpi,
// wider than a row may be, or longer than the longest receipt.
std::string rasterPageProblem(const RasterPageHeader &page, const PrintArea &area);

}  // namespace mtxapp
