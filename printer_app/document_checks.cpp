/*
 * Decides from a document's own bytes whether it can be printed, before any of it prints. Pictures
 * are identified by their first bytes, opened, measured against the pixel and length limits,
 * decoded once from end to end and then opened afresh for the printer. Raster pages are judged by
 * their header alone, copied into plain numbers first and then compared with the print area.
 * Either way a refusal is a sentence, and an empty one means the document passed.
 */
#include "document_checks.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "graphics/image_scaler.h"
#include "raster_job.h"

namespace mtxapp {

namespace image = ostrel::image;

namespace {

// How often a long decode asks whether the job is still wanted.
constexpr int kRowsBetweenChecks = 256;

// These are plain unsigned numbers because they are compared with header fields copied bit for
// bit, which may hold values CUPS's enumerations lack.
constexpr unsigned kChunkedOrder = 0;
constexpr unsigned kWhiteSpace = 0;
constexpr unsigned kBlackSpace = 3;
constexpr unsigned kSGreySpace = 18;

// The switch has no default, so a compiler can warn when a new Problem lacks its sentence; None
// gives the empty string.
const char *sentenceFor(image::Problem problem) {
    switch (problem) {
        case image::Problem::CannotRead: return "The document cannot be read";
        case image::Problem::NotAPicture: return "The picture is of a kind the printer does not read";
        case image::Problem::Damaged: return "The picture is damaged or cut short";
        case image::Problem::TooLarge: return "The picture is too large to print";
        case image::Problem::NoMemory: return "There is not enough memory for the picture";
        case image::Problem::None: break;
    }
    return "";
}

// Works in tenths of an inch and of a millimetre to stay in whole numbers, adding half the divisor
// to round to the nearest. At 203 dpi, 1000 rows give (254000 + 1015) / 2030 = 125 mm.
long long millimetresOf(long long rows) {
    const long long tenthInches = rasterjob::kResolution * 10;
    return (rows * 254 + tenthInches / 2) / tenthInches;
}

// The picture's decoder (the format is known already, so no other decoder is linked in).
std::unique_ptr<image::RowSource> openAs(DocumentFormat format, image::ByteInput &input, int targetWidth,
                                         image::Problem &problem) {
    return format == DocumentFormat::Png ? image::openPng(input, problem) : image::openJpeg(input, targetWidth, problem);
}

// Drops the decoder along with setting the sentence, so a refused picture always has a null
// source, which is how callers tell it from an accepted one.
std::string refuse(CheckedPicture &picture, std::string problem) {
    picture.source.reset();
    picture.problem = std::move(problem);
    return picture.problem;
}

}  // namespace

// Reads at most eight bytes, fewer from a shorter document. Each comparison first checks that
// enough bytes were read, so a two-byte or empty document ends as Unknown.
DocumentFormat sniffFormat(image::ByteInput &input) {
    std::uint8_t head[8] = {};
    const std::size_t size = input.size() < sizeof head ? static_cast<std::size_t>(input.size()) : sizeof head;
    if (!input.readAt(0, head, size)) return DocumentFormat::Unknown;
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size == 8 && std::memcmp(head, kPng, 8) == 0) return DocumentFormat::Png;
    if (size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return DocumentFormat::Jpeg;
    if (size >= 4 && std::memcmp(head, "RaS2", 4) == 0) return DocumentFormat::PwgRaster;
    // Eight bytes are compared for seven letters: the literal's closing zero is part of the
    // signature.
    if (size == 8 && std::memcmp(head, "UNIRAST", 8) == 0) return DocumentFormat::AppleRaster;
    return DocumentFormat::Unknown;
}

// Rounds down, so the rows never exceed the length asked for: 80 mm gives 80 * 2030 / 254 = 639
// rows. The length is widened before multiplying to avoid overflowing int; zero or less gives no
// rows.
unsigned rowsForLength(int lengthMm) {
    return lengthMm <= 0 ? 0u : static_cast<unsigned>(static_cast<long long>(lengthMm) * rasterjob::kResolution * 10 / 254);
}

// The cheap checks come first, so a picture with excessive dimensions is refused before its rows
// are decoded. Width and height are filled in only on success.
CheckedPicture checkPicture(image::ByteInput &input, const PrintArea &area, const KeepGoing &keepGoing) {
    CheckedPicture picture;
    const DocumentFormat format = sniffFormat(input);
    if (format != DocumentFormat::Png && format != DocumentFormat::Jpeg) {
        refuse(picture, "The document is not a PNG or JPEG picture");
        return picture;
    }
    const int target = static_cast<int>(area.widthDots);
    image::Problem problem = image::Problem::None;
    picture.source = openAs(format, input, target, problem);
    if (!picture.source) {
        refuse(picture, sentenceFor(problem));
        return picture;
    }
    // Widened to 64 bits so the pixel count below is not multiplied in a narrower type.
    const auto sourceWidth = static_cast<std::uint64_t>(picture.source->width());
    const auto sourceHeight = static_cast<std::uint64_t>(picture.source->height());
    if (sourceWidth == 0 || sourceHeight == 0) {
        refuse(picture, "The picture is empty");
        return picture;
    }
    // The limit is 67,108,864 pixels: 8000 x 8000 (64,000,000) passes, 8200 x 8200 (67,240,000)
    // does not.
    if (sourceWidth * sourceHeight > kMaxPicturePixels) {
        refuse(picture, "The picture has " + std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight) +
                            " pixels, more than a receipt printer decodes");
        return picture;
    }
    int width = 0;
    long long height = 0;
    // The height is kept as long long until it has been compared with maxRows, since a narrow,
    // tall picture grows greatly when fitted to the width.
    image::printedSize(picture.source->width(), picture.source->height(), target, target, width, height);
    if (height > static_cast<long long>(area.maxRows)) {
        refuse(picture, "The picture would print " + std::to_string(millimetresOf(height)) + " mm long, more than the " +
                            std::to_string(millimetresOf(area.maxRows)) + " mm a receipt may be");
        return picture;
    }
    // Every row once: a picture damaged past its headers is refused before it prints.
    std::vector<image::Luminance> row(sourceWidth);
    for (std::uint64_t y = 0; y < sourceHeight; ++y) {
        if (!picture.source->nextRow(row.data())) {
            refuse(picture, sentenceFor(picture.source->problem()));
            return picture;
        }
        // Asked after rows 0, 256, 512 and so on, so cancelling takes effect within 256 rows. An
        // empty `keepGoing` means the check cannot be cancelled.
        if (keepGoing && y % kRowsBetweenChecks == 0 && !keepGoing()) {
            refuse(picture, "The job was cancelled");
            return picture;
        }
    }
    // The pass above used up the first decoder's rows, so a second one is opened on the same
    // input; this can fail too and is checked again.
    picture.source = openAs(format, input, target, problem);
    if (!picture.source) {
        refuse(picture, sentenceFor(problem));
        return picture;
    }
    picture.width = static_cast<unsigned>(width);
    picture.height = static_cast<unsigned>(height);
    return picture;
}

RasterPageHeader rasterPageHeaderOf(const cups_page_header2_t &header) {
    // Copies the field's bytes instead of reading it as an enumeration, whose value might be
    // outside the declared range. The assertion stops the build if a field is not the size of
    // unsigned.
    const auto number = [](const auto &field) {
        static_assert(sizeof field == sizeof(unsigned));
        unsigned value = 0;
        std::memcpy(&value, &field, sizeof value);
        return value;
    };
    RasterPageHeader page;
    page.width = header.cupsWidth;
    page.height = header.cupsHeight;
    page.bitsPerColor = header.cupsBitsPerColor;
    page.bitsPerPixel = header.cupsBitsPerPixel;
    page.bytesPerLine = header.cupsBytesPerLine;
    page.colorOrder = number(header.cupsColorOrder);
    page.colorSpace = number(header.cupsColorSpace);
    page.xResolution = header.HWResolution[0];
    page.yResolution = header.HWResolution[1];
    return page;
}

// The format checks shared with the raster job run first; colour order, colour space and length
// follow, and the first failure is the one reported.
std::string rasterPageProblem(const RasterPageHeader &page, const PrintArea &area) {
    rasterjob::PageFormat format;
    format.width = page.width;
    format.height = page.height;
    format.bitsPerColour = page.bitsPerColor;
    format.bitsPerDot = page.bitsPerPixel;
    format.bytesPerLine = page.bytesPerLine;
    format.xResolution = page.xResolution;
    format.yResolution = page.yResolution;
    if (std::string problem = rasterjob::pageProblem(format); !problem.empty()) {
        // The shared sentence is capitalised to stand alone as a job message. The cast to unsigned
        // char matters because toupper is undefined for negative values.
        problem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(problem[0])));
        return problem;
    }
    if (page.colorOrder != kChunkedOrder) return "The page's colours are not interleaved as a grey page's are";
    // Depth and colour space must agree: 1 bit with space 3, or 8 bits with 0 or 18. An 8-bit page
    // in space 3 is refused.
    const bool black = page.bitsPerPixel == 1 && page.colorSpace == kBlackSpace;
    const bool grey = page.bitsPerPixel == 8 && (page.colorSpace == kWhiteSpace || page.colorSpace == kSGreySpace);
    if (!black && !grey) {
        return "The page's colour space (" + std::to_string(page.colorSpace) + ") is not black or grey";
    }
    if (page.height > area.maxRows) {
        return "The page is " + std::to_string(page.height) + " rows long, more than the " +
               std::to_string(area.maxRows) + " of the longest receipt";
    }
    return {};
}

}  // namespace mtxapp
