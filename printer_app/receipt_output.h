// A print job's pages as the print system renders them, one row at a time, to the
// printer's bytes through the raster job shared with the CUPS filter. 1-bit rows (1 =
// black) and 8-bit grey rows (0 = black) go through as they are; the raster job dithers
// the grey with the SDK's ditherer, as the options' dithering and brightness say.
#pragma once

#include <cstdint>
#include <string>

#include "raster_job.h"

namespace mtxapp {

struct RasterPage {
    unsigned width = 0;          // dots
    unsigned height = 0;         // rows
    unsigned bitsPerDot = 1;     // 1 (black) or 8 (grey)
    unsigned xResolution = rasterjob::kResolution;
    unsigned yResolution = rasterjob::kResolution;
};

// The copies of a job come two ways: a raster document is sent once and the raster job
// repeats it `copies` times; a picture is rendered again for each copy, and then every
// `pagesPerCopy` pages are a copy of their own (0: the pages are one copy).
class ReceiptOutput {
public:
    ReceiptOutput(rasterjob::ByteSink sink, int copies, rasterjob::PageOptions options, unsigned pagesPerCopy = 0);

    bool beginPage(const RasterPage &page);
    // One row: (width + 7) / 8 bytes of 1-bit dots, or width bytes of grey.
    bool addRow(const unsigned char *row);
    bool endPage();
    bool finish();

    const std::string &error() const;

private:
    rasterjob::RasterJob job_;
    rasterjob::PageOptions options_;
    unsigned pagesPerCopy_;
    unsigned pages_ = 0;
    std::string error_;
};

}  // namespace mtxapp
