#include "receipt_output.h"

#include <utility>

namespace mtxapp {

ReceiptOutput::ReceiptOutput(rasterjob::ByteSink sink, int copies, rasterjob::PageOptions options,
                             unsigned pagesPerCopy)
    : job_(std::move(sink), copies), options_(options), pagesPerCopy_(pagesPerCopy) {}

const std::string &ReceiptOutput::error() const { return job_.failed() ? job_.error() : error_; }

bool ReceiptOutput::beginPage(const RasterPage &page) {
    if (page.bitsPerDot != 1 && page.bitsPerDot != 8) {
        error_ = "The printer takes black or grey pages, this one has " + std::to_string(page.bitsPerDot) +
                 " bits per dot";
        return false;
    }
    rasterjob::PageFormat format;
    format.width = page.width;
    format.height = page.height;
    // Grey goes to the raster job as it is: the SDK's ditherer there turns it into dots
    // with the job's dithering and brightness, as for the CUPS driver.
    format.bitsPerColour = page.bitsPerDot;
    format.bitsPerDot = page.bitsPerDot;
    format.bytesPerLine = page.bitsPerDot == 8 ? page.width : (page.width + 7) / 8;
    format.oneIsBlack = page.bitsPerDot == 1;  // grey: 0 is black
    format.xResolution = page.xResolution;
    format.yResolution = page.yResolution;
    format.options = options_;
    // A copy's last page is cut at its end; the raster job cuts the job's last one.
    ++pages_;
    if (options_.cut == rasterjob::CutMode::EndOfJob && pagesPerCopy_ > 0 && pages_ % pagesPerCopy_ == 0) {
        format.options.cut = rasterjob::CutMode::EndOfPage;
    }
    return job_.beginPage(format);
}

bool ReceiptOutput::addRow(const unsigned char *row) { return job_.addRow(row); }

bool ReceiptOutput::endPage() { return job_.endPage(); }

bool ReceiptOutput::finish() { return job_.finish(); }

}  // namespace mtxapp
