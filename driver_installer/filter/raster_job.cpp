/*
 * Turns a CUPS raster stream into printer commands, one page at a time. A header is checked first,
 * then its rows are cropped to the head's width, collected into bands and sent as frames that the
 * SDK builds from its global image variables. Initialisation and an opening drawer pulse go out
 * once, before the first page; cuts and a closing pulse follow according to the options. Steps
 * that can fail return false, and the reason travels back in the shared result, which also counts
 * the pages and so supplies the page number for messages.
 */
#include "raster_job.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ostrel.h"

namespace mtxfilter {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;
constexpr unsigned char kInitialise[] = {ESC, '@'};
// Feeds the last printed row past the cutter, then cuts leaving a tab (GS V 66 0).
constexpr unsigned char kCut[] = {GS, 'V', 66, 0};
// ESC p m t1 t2: on for 25 x 2 ms, off for 250 x 2 ms, as drawer solenoids expect.
constexpr unsigned char kPulseOn = 25;
constexpr unsigned char kPulseOff = 250;

// Text longer than 255 bytes is cut off, because vsnprintf keeps to the buffer and ends it with a
// null.
__attribute__((format(printf, 1, 2))) std::string format(const char *pattern, ...) {
    char text[256];
    std::va_list values;
    va_start(values, pattern);
    std::vsnprintf(text, sizeof text, pattern, values);
    va_end(values);
    return text;
}

struct JobOptions {
    CutMode cut = CutMode::EndOfJob;
    DrawerPulse drawer = DrawerPulse::None;
    DrawerPin pin = DrawerPin::Pin2;
};

// Values no choice of the PPD writes fall back to the choice that does nothing.
JobOptions optionsOf(const cups_page_header2_t &header) {
    JobOptions options;
    const unsigned cut = header.cupsInteger[kCutField];
    // The range is tested before the cast, so a stray number from the stream never becomes a
    // CutMode: 2 is cast, 3 gives None.
    options.cut = cut <= 2 ? static_cast<CutMode>(cut) : CutMode::None;
    const unsigned drawer = header.cupsInteger[kDrawerField];
    options.drawer = drawer <= 2 ? static_cast<DrawerPulse>(drawer) : DrawerPulse::None;
    options.pin = header.cupsInteger[kPinField] == 1 ? DrawerPin::Pin5 : DrawerPin::Pin2;
    return options;
}

// Lets unique_ptr release the frame with free() instead of delete, on the failure path as well.
struct FreeFrame {
    void operator()(unsigned char *frame) const { std::free(frame); }
};

class Job {
public:
    Job(const ByteSource &source, const ByteSink &sink) : source_(source), sink_(sink) {}

    JobResult run();

private:
    static ssize_t readRaster(void *context, unsigned char *bytes, std::size_t count);
    bool write(const unsigned char *bytes, std::size_t count);
    bool writePulse(DrawerPin pin);
    bool printPage(cups_raster_t *raster, const cups_page_header2_t &header);
    bool sendBand(const std::vector<unsigned char> &band, int rows, int rowBytes);
    // Keeps the first reason given and returns false, so a caller can record a failure and leave
    // in one statement.
    bool fail(std::string reason) {
        result_.ok = false;
        if (result_.error.empty()) result_.error = std::move(reason);
        return false;
    }

    // Both are references, so the caller's functions must outlive the Job; convertJob runs it
    // within one expression while they still exist.
    const ByteSource &source_;
    const ByteSink &sink_;
    // Bytes read since the last page's last row: a header that cannot be read after some
    // arrived is a damaged page, none at all is the end of the job.
    std::size_t bytesSincePage_ = 0;
    JobResult result_;
};

// libcups takes a plain function pointer, so this is static and gets its Job back through the
// context pointer. End of input (0) and errors (-1) are passed on uncounted.
ssize_t Job::readRaster(void *context, unsigned char *bytes, std::size_t count) {
    auto *job = static_cast<Job *>(context);
    const ssize_t got = job->source_(bytes, count);
    if (got > 0) job->bytesSincePage_ += static_cast<std::size_t>(got);
    return got;
}

bool Job::write(const unsigned char *bytes, std::size_t count) {
    if (sink_(bytes, count)) return true;
    return fail("The printer's data cannot be written");
}

bool Job::writePulse(DrawerPin pin) {
    const unsigned char pulse[] = {ESC, 'p', static_cast<unsigned char>(pin), kPulseOn, kPulseOff};
    return write(pulse, sizeof pulse);
}

JobResult Job::run() {
    std::unique_ptr<cups_raster_t, decltype(&cupsRasterClose)> raster(
        cupsRasterOpenIO(&Job::readRaster, this, CUPS_RASTER_READ), &cupsRasterClose);
    if (!raster) {
        fail("The job is not a CUPS raster stream");
        return result_;
    }
    // Opening the stream already reads its sync word through readRaster. Without this reset those
    // bytes would make a stream with no pages look like one with a damaged header.
    bytesSincePage_ = 0;
    cups_page_header2_t header;
    JobOptions options;
    while (cupsRasterReadHeader2(raster.get(), &header) != 0) {
        if (const std::string problem = headerProblem(header); !problem.empty()) {
            fail(format("Page %d: %s", result_.pages + 1, problem.c_str()));
            return result_;
        }
        options = optionsOf(header);
        // This waits until the first header has passed its check, so a job refused at page 1 sends
        // the printer nothing, not even a drawer pulse.
        if (result_.pages == 0) {
            if (!write(kInitialise, sizeof kInitialise)) return result_;
            if (options.drawer == DrawerPulse::BeforeJob && !writePulse(options.pin)) return result_;
        }
        if (!printPage(raster.get(), header)) return result_;
        bytesSincePage_ = 0;
        ++result_.pages;
        if (options.cut == CutMode::EndOfPage && !write(kCut, sizeof kCut)) return result_;
    }
    if (bytesSincePage_ > 0) {
        fail(format("Page %d: the page header cannot be read", result_.pages + 1));
        return result_;
    }
    if (result_.pages == 0) {
        fail("The job holds no page");
        return result_;
    }
    // By now the options are those of the last page read, so that page decides the final cut and
    // the closing pulse.
    if (options.cut == CutMode::EndOfJob && !write(kCut, sizeof kCut)) return result_;
    // The return value can be ignored: a failed write has already been recorded in the result
    // returned next.
    if (options.drawer == DrawerPulse::AfterJob) writePulse(options.pin);
    return result_;
}

// Copies `used` dots from dot `left` of a raster row into `out` as 1 = black, with the
// bits past `used` white.
void cropRow(const std::vector<unsigned char> &source, unsigned left, unsigned used, bool whiteIsOne,
             unsigned char *out) {
    const std::size_t outBytes = (used + 7) / 8;
    // Example: with left = 12, base is 1 and shift is 4, so the first output byte joins the low
    // four bits of source[1] to the high four bits of source[2]. Positions past the end of the row
    // read as 0.
    const std::size_t base = left / 8;
    const unsigned shift = left % 8;
    for (std::size_t i = 0; i < outBytes; ++i) {
        const unsigned high = base + i < source.size() ? source[base + i] : 0;
        const unsigned low = shift != 0 && base + i + 1 < source.size() ? source[base + i + 1] : 0;
        unsigned byte = ((high << shift) | (low >> (8 - shift))) & 0xFF;
        if (whiteIsOne) byte = ~byte & 0xFF;
        out[i] = static_cast<unsigned char>(byte);
    }
    // With used = 13 the mask is 0xFF << 3, which keeps the top five bits of the second byte. It
    // has to come after the inversion, which would otherwise turn zero padding into black dots.
    if (used % 8 != 0) out[outBytes - 1] &= static_cast<unsigned char>(0xFF << (8 - used % 8));
}

bool Job::sendBand(const std::vector<unsigned char> &band, int rows, int rowBytes) {
    // The SDK's image buffer keeps the BMP polarity (0 = black); its frame inverts it back.
    std::vector<unsigned char> image(band.begin(), band.begin() + static_cast<std::ptrdiff_t>(rows) * rowBytes);
    for (unsigned char &byte : image) byte = static_cast<unsigned char>(~byte);
    // MakeCmdBuffer has no image parameter; the picture reaches it through these globals. They are
    // put back before either return, since m_lpBuffer would otherwise keep pointing into the local
    // image after it is destroyed.
    unsigned char *const savedBuffer = m_lpBuffer;
    const int savedWidth = m_iWidth;
    const int savedHeight = m_iHeight;
    m_lpBuffer = image.data();
    // The width is in whole bytes, so 13 used dots are declared as 16; cropRow has already made
    // the three extra ones white.
    m_iWidth = rowBytes * 8;
    m_iHeight = rows;
    unsigned char *frameBytes = nullptr;
    const int length = MakeCmdBuffer(&frameBytes);
    std::unique_ptr<unsigned char, FreeFrame> frame(frameBytes);
    m_lpBuffer = savedBuffer;
    m_iWidth = savedWidth;
    m_iHeight = savedHeight;
    if (length <= 0) return fail("Out of memory for the raster frame");
    return write(frame.get(), static_cast<std::size_t>(length));
}

bool Job::printPage(cups_raster_t *raster, const cups_page_header2_t &header) {
    const unsigned width = header.cupsWidth;
    const unsigned used = std::min(width, kHeadDots);
    // A page wider than the head is the roll (or a sheet): its middle is what the head prints.
    const unsigned left = (width - used) / 2;
    const int rowBytes = static_cast<int>((used + 7) / 8);
    const bool whiteIsOne = header.cupsColorSpace != CUPS_CSPACE_K;

    std::vector<unsigned char> source(header.cupsBytesPerLine);
    std::vector<unsigned char> band(static_cast<std::size_t>(kBandRows) * static_cast<std::size_t>(rowBytes));
    int bandRows = 0;
    // An empty band counts as success and sends no frame, so calling this with nothing collected
    // is harmless.
    auto flush = [&] {
        if (bandRows == 0) return true;
        const bool sent = sendBand(band, bandRows, rowBytes);
        bandRows = 0;
        return sent;
    };
    // Does not check for space: the band must hold fewer than kBandRows rows, which is why a flush
    // test comes before each call.
    auto nextRow = [&] {
        unsigned char *row = band.data() + static_cast<std::ptrdiff_t>(bandRows) * rowBytes;
        ++bandRows;
        return row;
    };
    // Blank rows are held back until a printed row follows them: those at the bottom of
    // the page are never sent, so a receipt is not followed by a page length of paper.
    unsigned heldBlankRows = 0;
    for (unsigned y = 0; y < header.cupsHeight; ++y) {
        if (cupsRasterReadPixels(raster, source.data(), header.cupsBytesPerLine) != header.cupsBytesPerLine) {
            return fail(format("Page %d ends after %u of its %u rows", result_.pages + 1, y, header.cupsHeight));
        }
        if (bandRows == kBandRows && !flush()) return false;
        unsigned char *row = nextRow();
        cropRow(source, left, used, whiteIsOne, row);
        // The test runs on the cropped row, so a row with black only outside the head's range
        // counts as blank. Its slot in the band is given back for the next row.
        if (std::all_of(row, row + rowBytes, [](unsigned char b) { return b == 0; })) {
            --bandRows;
            ++heldBlankRows;
            continue;
        }
        // The printed row sits where the first held blank belongs, so it is copied aside before
        // that slot is overwritten. With 5 rows in the band and 3 blanks held, it moves from slot
        // 5 to slot 8 and the blanks fill 5 to 7. A flush may fall anywhere in between.
        if (heldBlankRows > 0) {
            std::vector<unsigned char> printed(row, row + rowBytes);
            --bandRows;
            for (; heldBlankRows > 0; --heldBlankRows) {
                if (bandRows == kBandRows && !flush()) return false;
                std::fill_n(nextRow(), rowBytes, 0);
            }
            if (bandRows == kBandRows && !flush()) return false;
            std::copy(printed.begin(), printed.end(), nextRow());
        }
    }
    // Sends the last, partly filled band. A page with no black dot within the crop sends no frame,
    // yet run() still counts it and can cut after it.
    return flush();
}

}  // namespace

// Returns an empty string for a printable page. printPage relies on these checks for its sizes: a
// width above zero gives at least one byte per row, and the row length matches the width.
std::string headerProblem(const cups_page_header2_t &header) {
    if (header.cupsBitsPerColor != 1 || header.cupsBitsPerPixel != 1) {
        return format("the printer takes 1 bit per dot, the page has %u bits per colour and %u per pixel",
                      header.cupsBitsPerColor, header.cupsBitsPerPixel);
    }
    if (header.cupsColorSpace != CUPS_CSPACE_K && header.cupsColorSpace != CUPS_CSPACE_W &&
        header.cupsColorSpace != CUPS_CSPACE_SW) {
        return format("the printer takes black or white dots, the page has colour space %u",
                      static_cast<unsigned>(header.cupsColorSpace));
    }
    if (header.HWResolution[0] != kResolution || header.HWResolution[1] != kResolution) {
        return format("the printer prints at %ux%u dpi, the page is at %ux%u dpi", kResolution, kResolution,
                      header.HWResolution[0], header.HWResolution[1]);
    }
    if (header.cupsWidth == 0 || header.cupsHeight == 0) {
        return format("the page is empty (%u x %u dots)", header.cupsWidth, header.cupsHeight);
    }
    // Tested before the row length below, where adding 7 to a width near the unsigned maximum
    // would wrap round to a small number.
    if (header.cupsWidth > kMaxPageDots) {
        return format("the page is %u dots wide, more than %u", header.cupsWidth, kMaxPageDots);
    }
    // Rows must be packed without extra padding: 577 dots need exactly 73 bytes.
    if (header.cupsBytesPerLine != (header.cupsWidth + 7) / 8) {
        return format("a row of %u dots cannot take %u bytes", header.cupsWidth, header.cupsBytesPerLine);
    }
    return {};
}

JobResult convertJob(const ByteSource &source, const ByteSink &sink) { return Job(source, sink).run(); }

}  // namespace mtxfilter
