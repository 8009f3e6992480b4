#include "receipt_output.h"

#include <algorithm>
#include <utility>

namespace mtxapp {

namespace {

// The Bayer 8 x 8 threshold matrix: spreads the dots of a grey evenly, and a row of a
// flat grey costs one table look-up per dot.
constexpr std::uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

}  // namespace

void ditherGreyRow(const std::uint8_t *grey, unsigned width, unsigned row, std::uint8_t *dots) {
    std::fill_n(dots, (width + 7) / 8, 0);
    const std::uint8_t *thresholds = kBayer[row % 8];
    for (unsigned x = 0; x < width; ++x) {
        // Thresholds 2..254 in steps of 4: pure white never prints, pure black always does.
        const unsigned threshold = thresholds[x % 8] * 4u + 2u;
        if (grey[x] < threshold) dots[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
}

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
    page_ = page;
    row_ = 0;
    rasterjob::PageFormat format;
    format.width = page.width;
    format.height = page.height;
    format.bytesPerLine = (page.width + 7) / 8;
    format.oneIsBlack = true;
    format.xResolution = page.xResolution;
    format.yResolution = page.yResolution;
    format.options = options_;
    // A copy's last page is cut at its end; the raster job cuts the job's last one.
    ++pages_;
    if (options_.cut == rasterjob::CutMode::EndOfJob && pagesPerCopy_ > 0 && pages_ % pagesPerCopy_ == 0) {
        format.options.cut = rasterjob::CutMode::EndOfPage;
    }
    dots_.assign(format.bytesPerLine, 0);
    return job_.beginPage(format);
}

bool ReceiptOutput::addRow(const unsigned char *row) {
    if (page_.bitsPerDot == 1) return job_.addRow(row);
    ditherGreyRow(row, page_.width, row_++, dots_.data());
    return job_.addRow(dots_.data());
}

bool ReceiptOutput::endPage() { return job_.endPage(); }

bool ReceiptOutput::finish() { return job_.finish(); }

}  // namespace mtxapp
