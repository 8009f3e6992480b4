// Feeds any bytes, from memory, to the printer application's document checks, as a
// client's document reaches them: PNG and JPEG through the picture check and, when it
// passes, printed as a page through the raster job; PWG and Apple raster streams read by
// libcups, as PAPPL reads them, each page header checked and an accepted page printed.
// A sink keeps nothing; the input's size picks the roll.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <cups/raster.h>

#include "document_checks.h"
#include "job_options.h"
#include "picture_pages.h"
#include "receipt_output.h"

namespace {

struct Reader {
    const std::uint8_t *data;
    std::size_t size;
    std::size_t at = 0;
};

ssize_t readFrom(void *context, unsigned char *into, std::size_t count) {
    auto *reader = static_cast<Reader *>(context);
    const std::size_t take = std::min(count, reader->size - reader->at);
    std::memcpy(into, reader->data + reader->at, take);
    reader->at += take;
    return static_cast<ssize_t>(take);
}

mtxapp::ReceiptOutput discardingOutput() {
    return mtxapp::ReceiptOutput([](const unsigned char *, std::size_t) { return true; }, 1,
                                 mtxapp::pageOptionsFromKeywords("page", "", ""));
}

void printRaster(const std::uint8_t *data, std::size_t size, const mtxapp::PrintArea &area) {
    Reader reader{data, size};
    cups_raster_t *raster = cupsRasterOpenIO(readFrom, &reader, CUPS_RASTER_READ);
    if (raster == nullptr) return;
    mtxapp::ReceiptOutput output = discardingOutput();
    cups_page_header2_t header;
    while (cupsRasterReadHeader2(raster, &header)) {
        const mtxapp::RasterPageHeader page = mtxapp::rasterPageHeaderOf(header);
        if (!mtxapp::rasterPageProblem(page, area).empty()) break;
        mtxapp::RasterPage printed;
        printed.width = page.width;
        printed.height = page.height;
        printed.bitsPerDot = page.bitsPerPixel;
        if (!output.beginPage(printed)) break;
        std::vector<unsigned char> row(page.bytesPerLine);
        unsigned y = 0;
        while (y < page.height && cupsRasterReadPixels(raster, row.data(), page.bytesPerLine) == page.bytesPerLine) {
            output.addRow(row.data());
            ++y;
        }
        // A page cut short is where the stream ends, as PAPPL stops there too.
        if (y < page.height || !output.endPage()) break;
    }
    output.finish();
    cupsRasterClose(raster);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    ostrel::image::MemoryInput input(data, size);
    const mtxapp::PrintArea area{size % 2 == 0 ? 576u : 384u, mtxapp::rowsForLength(size % 3 == 0 ? 100 : 5000)};
    switch (mtxapp::sniffFormat(input)) {
        case mtxapp::DocumentFormat::Png:
        case mtxapp::DocumentFormat::Jpeg: {
            mtxapp::CheckedPicture picture = mtxapp::checkPicture(input, area);
            if (!picture.source) return 0;
            mtxapp::ReceiptOutput output = discardingOutput();
            if (mtxapp::printPicturePage(picture, output)) output.finish();
            return 0;
        }
        case mtxapp::DocumentFormat::PwgRaster:
        case mtxapp::DocumentFormat::AppleRaster: printRaster(data, size, area); return 0;
        case mtxapp::DocumentFormat::Unknown: return 0;
    }
    return 0;
}
