#include "cups_raster_job.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace mtxfilter {

namespace {

// CUPS's colour spaces of one colour channel: K (1 or 255 = black), W and SW (1 or 255 =
// white). A grey page comes in SW, sRGB-coded grey.
constexpr std::uint32_t kSpaceW = 0;
constexpr std::uint32_t kSpaceK = 3;
constexpr std::uint32_t kSpaceSW = 18;

// libcups reads a compressed stream ahead into a buffer of its own, so what it has taken
// from the source is more than it has used, and a stream cut inside a page header would
// look like one that ended after its last page. Its buffer fills ask for 64 KiB or more
// and get one byte at a time: then every byte it takes is a byte it has used.
constexpr std::size_t kBufferFill = 65536;

// The stream is read from its source in blocks of this size, whatever libcups asks for: a
// row, a header or one byte of a buffer fill. Without it each of them is a read() of its
// own, one per row of a page or one per byte of a compressed one.
constexpr std::size_t kReadBlock = 65536;

template <typename Field>
std::uint32_t numberIn(const Field &field) {
    static_assert(sizeof(Field) == sizeof(std::uint32_t));
    std::uint32_t number = 0;
    std::memcpy(&number, &field, sizeof number);
    return number;
}

class CupsJob {
public:
    CupsJob(const ByteSource &source, const ByteSink &sink, int copies, const PageSent &pageSent)
        : source_(source), job_(sink, copies, pageSent) {}

    JobResult run();

private:
    static ssize_t readRaster(void *context, unsigned char *bytes, std::size_t count);
    JobResult failed(std::string reason) {
        JobResult result;
        result.ok = false;
        result.pages = job_.pages();
        result.error = job_.failed() ? job_.error() : std::move(reason);
        return result;
    }

    // Up to `count` bytes from the block read ahead, which is read again when it is used up.
    ssize_t take(unsigned char *bytes, std::size_t count);

    const ByteSource &source_;
    std::vector<unsigned char> block_ = std::vector<unsigned char>(kReadBlock);
    std::size_t blockStart_ = 0;
    std::size_t blockEnd_ = 0;
    rasterjob::RasterJob job_;
    // Bytes read since the last page's last row: a header that cannot be read after some
    // arrived is a damaged page, none at all is the end of the job.
    std::size_t bytesSincePage_ = 0;
};

ssize_t CupsJob::take(unsigned char *bytes, std::size_t count) {
    if (blockStart_ == blockEnd_) {
        const ssize_t got = source_(block_.data(), block_.size());
        if (got <= 0) return got;
        blockStart_ = 0;
        blockEnd_ = static_cast<std::size_t>(got);
    }
    const std::size_t n = std::min(count, blockEnd_ - blockStart_);
    std::memcpy(bytes, block_.data() + blockStart_, n);
    blockStart_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t CupsJob::readRaster(void *context, unsigned char *bytes, std::size_t count) {
    auto *job = static_cast<CupsJob *>(context);
    const ssize_t got = job->take(bytes, count >= kBufferFill ? 1 : count);
    if (got > 0) job->bytesSincePage_ += static_cast<std::size_t>(got);
    return got;
}

JobResult CupsJob::run() {
    std::unique_ptr<cups_raster_t, decltype(&cupsRasterClose)> raster(
        cupsRasterOpenIO(&CupsJob::readRaster, this, CUPS_RASTER_READ), &cupsRasterClose);
    if (!raster) return failed("The job is not a CUPS raster stream");
    bytesSincePage_ = 0;
    cups_page_header2_t header;
    std::vector<unsigned char> row;
    while (cupsRasterReadHeader2(raster.get(), &header) != 0) {
        const HeaderReading reading = readHeader(header);
        if (!reading.problem.empty()) {
            return failed("Page " + std::to_string(job_.pages() + 1) + ": " + reading.problem);
        }
        if (!job_.beginPage(reading.format)) return failed({});
        row.resize(header.cupsBytesPerLine);
        for (unsigned y = 0; y < header.cupsHeight; ++y) {
            if (cupsRasterReadPixels(raster.get(), row.data(), header.cupsBytesPerLine) != header.cupsBytesPerLine) {
                return failed("Page " + std::to_string(job_.pages() + 1) + " ends after " + std::to_string(y) +
                              " of its " + std::to_string(header.cupsHeight) + " rows");
            }
            if (!job_.addRow(row.data())) return failed({});
        }
        if (!job_.endPage()) return failed({});
        bytesSincePage_ = 0;
    }
    if (bytesSincePage_ > 0) {
        return failed("Page " + std::to_string(job_.pages() + 1) + ": the page header cannot be read");
    }
    if (!job_.finish()) return failed({});
    JobResult result;
    result.pages = job_.pages();
    return result;
}

}  // namespace

HeaderReading readHeader(const cups_page_header2_t &header) {
    HeaderReading reading;
    const std::uint32_t space = numberIn(header.cupsColorSpace);
    if (space != kSpaceK && space != kSpaceW && space != kSpaceSW) {
        reading.problem = "the printer takes black or white dots, the page has colour space " + std::to_string(space);
        return reading;
    }
    rasterjob::PageFormat &format = reading.format;
    format.width = header.cupsWidth;
    format.height = header.cupsHeight;
    format.bytesPerLine = header.cupsBytesPerLine;
    format.bitsPerColour = header.cupsBitsPerColor;
    format.bitsPerDot = header.cupsBitsPerPixel;
    format.oneIsBlack = space == kSpaceK;
    format.xResolution = header.HWResolution[0];
    format.yResolution = header.HWResolution[1];
    format.options = rasterjob::optionsFromNumbers(header.cupsInteger[kCutField], header.cupsInteger[kDrawerField],
                                                   header.cupsInteger[kPinField], header.cupsInteger[kLengthField],
                                                   header.cupsInteger[kDitheringField],
                                                   header.cupsInteger[kDotGainField]);
    reading.problem = rasterjob::pageProblem(format);
    return reading;
}

JobResult convertJob(const ByteSource &source, const ByteSink &sink, int copies, const PageSent &pageSent) {
    return CupsJob(source, sink, copies, pageSent).run();
}

}  // namespace mtxfilter
