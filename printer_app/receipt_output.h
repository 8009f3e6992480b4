// A print job's pages as the print system renders them, one row at a time, to the
// printer's bytes through the raster job shared with the CUPS filter. 1-bit rows (1 =
// black) go through as they are; 8-bit grey rows (0 = black) are dithered to dots first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    RasterPage page_;
    unsigned row_ = 0;
    std::vector<unsigned char> dots_;
};

// Grey (0 black, 255 white) to 1-bit dots (1 black) with an 8 x 8 ordered dither; `row`
// picks the line of the threshold matrix.
void ditherGreyRow(const std::uint8_t *grey, unsigned width, unsigned row, std::uint8_t *dots);

}  // namespace mtxapp
