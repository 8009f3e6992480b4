#include "raster_job.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "graphics/dither.h"
#include "graphics/raster_frame_bytes.h"

namespace rasterjob {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;
constexpr unsigned char kInitialise[] = {ESC, '@'};
// Feeds the last printed row past the cutter, then cuts leaving a tab (GS V 66 0).
constexpr unsigned char kCut[] = {GS, 'V', 66, 0};
// ESC J n feeds n dots; a longer run of blank paper is several of them.
constexpr unsigned kMaxFeedDots = 255;
// ESC p m t1 t2: on for 25 x 2 ms, off for 250 x 2 ms, as drawer solenoids expect.
constexpr unsigned char kPulseOn = 25;
constexpr unsigned char kPulseOff = 250;
constexpr unsigned kHeadBytes = kHeadDots / 8;

__attribute__((format(printf, 1, 2))) std::string format(const char *pattern, ...) {
    char text[256];
    std::va_list values;
    va_start(values, pattern);
    std::vsnprintf(text, sizeof text, pattern, values);
    va_end(values);
    return text;
}

// Byte `index` of a 1-bit row as 1 = black; bytes outside the row are white.
unsigned pageByte(const unsigned char *row, long index, unsigned bytesPerLine, bool oneIsBlack) {
    if (index < 0 || index >= static_cast<long>(bytesPerLine)) return 0;
    return oneIsBlack ? row[index] : ~row[index] & 0xFFu;
}

// The 8 dots of a 1-bit row from dot `first` on (which may lie before the row), as 1 = black.
unsigned dotsFrom(const unsigned char *row, long first, unsigned bytesPerLine, bool oneIsBlack) {
    const long index = first >= 0 ? first / 8 : -((-first + 7) / 8);
    const long shift = first - index * 8;
    const unsigned pair =
        (pageByte(row, index, bytesPerLine, oneIsBlack) << 8) | pageByte(row, index + 1, bytesPerLine, oneIsBlack);
    return (pair >> (8 - shift)) & 0xFFu;
}

bool isGrey(const PageFormat &page) { return page.bitsPerColour == 8 && page.bitsPerDot == 8; }

ostrel::dither::Method methodOf(Dithering dithering) {
    switch (dithering) {
        case Dithering::Threshold: return ostrel::dither::Method::Threshold;
        case Dithering::Ordered: return ostrel::dither::Method::Ordered;
        case Dithering::Atkinson: return ostrel::dither::Method::Atkinson;
        case Dithering::ErrorDiffusion: break;
    }
    return ostrel::dither::Method::FloydSteinberg;
}

}  // namespace

// The rows of a grey page as 1-bit rows (1 = black), dithered by the SDK's ditherer in the
// order they come. A row of paper white prints no dot and drops the error the ditherer
// carries: white paper below a picture stays white, the picture below it prints as it
// would alone, and the many blank rows of a receipt cost a comparison each.
class GreyRows {
public:
    explicit GreyRows(const PageFormat &page)
        : ditherer_(static_cast<int>(page.width), methodOf(page.options.dithering),
                    static_cast<int>(std::min(page.options.dotGain, kMaxDotGain))),
          width_(page.width),
          inkSpace_(page.oneIsBlack),
          grey_(page.oneIsBlack ? page.width : 0),
          dots_(static_cast<std::size_t>(ostrel::dither::RowDitherer::packedRowBytes(static_cast<int>(page.width)))) {}

    const unsigned char *dither(const unsigned char *row) {
        const unsigned char white = inkSpace_ ? 0 : 255;
        if (std::all_of(row, row + width_, [white](unsigned char grey) { return grey == white; })) {
            if (!restarted_) ditherer_.restart();
            restarted_ = true;
            std::fill(dots_.begin(), dots_.end(), 0);
            return dots_.data();
        }
        restarted_ = false;
        if (inkSpace_) {
            std::transform(row, row + grey_.size(), grey_.begin(), [](unsigned char ink) {
                return static_cast<unsigned char>(255 - ink);
            });
            row = grey_.data();
        }
        ditherer_.ditherGreyRow(row, dots_.data());
        return dots_.data();
    }

private:
    ostrel::dither::RowDitherer ditherer_;
    unsigned width_;
    bool inkSpace_;
    bool restarted_ = true;  // the ditherer carries nothing from rows before
    std::vector<std::uint8_t> grey_;  // an ink row turned into light
    std::vector<std::uint8_t> dots_;
};

PageOptions optionsFromNumbers(std::uint32_t cut, std::uint32_t drawer, std::uint32_t pin, std::uint32_t length) {
    PageOptions options;
    options.cut = cut <= 2 ? static_cast<CutMode>(cut) : CutMode::None;
    options.drawer = drawer <= 2 ? static_cast<DrawerPulse>(drawer) : DrawerPulse::None;
    options.pin = pin == 1 ? DrawerPin::Pin5 : DrawerPin::Pin2;
    options.length = length == 1 ? PageLength::Full : PageLength::Printed;
    return options;
}

PageOptions optionsFromNumbers(std::uint32_t cut, std::uint32_t drawer, std::uint32_t pin, std::uint32_t length,
                               std::uint32_t dithering, std::uint32_t dotGain) {
    PageOptions options = optionsFromNumbers(cut, drawer, pin, length);
    options.dithering = dithering <= 3 ? static_cast<Dithering>(dithering) : Dithering::ErrorDiffusion;
    options.dotGain = dotGain <= kMaxDotGain ? dotGain : kDefaultDotGain;
    return options;
}

std::string pageProblem(const PageFormat &page) {
    const bool oneBit = page.bitsPerColour == 1 && page.bitsPerDot == 1;
    if (!oneBit && !isGrey(page)) {
        return format("the printer takes 1 bit per dot or 8-bit grey, the page has %u bits per colour and %u per pixel",
                      page.bitsPerColour, page.bitsPerDot);
    }
    if (page.xResolution != kResolution || page.yResolution != kResolution) {
        return format("the printer prints at %ux%u dpi, the page is at %ux%u dpi", kResolution, kResolution,
                      page.xResolution, page.yResolution);
    }
    if (page.width == 0 || page.height == 0) {
        return format("the page is empty (%u x %u dots)", page.width, page.height);
    }
    if (page.width > kMaxPageDots) {
        return format("the page is %u dots wide, more than %u", page.width, kMaxPageDots);
    }
    if (page.bytesPerLine != (isGrey(page) ? page.width : (page.width + 7) / 8)) {
        return format("a row of %u dots cannot take %u bytes", page.width, page.bytesPerLine);
    }
    return {};
}

RasterJob::RasterJob(ByteSink sink, int copies, PageSent pageSent)
    : sink_(std::move(sink)), copies_(std::max(copies, 1)), pageSent_(std::move(pageSent)) {}

RasterJob::~RasterJob() = default;
RasterJob::RasterJob(RasterJob &&) noexcept = default;
RasterJob &RasterJob::operator=(RasterJob &&) noexcept = default;

bool RasterJob::fail(std::string reason) {
    if (error_.empty()) error_ = std::move(reason);
    return false;
}

bool RasterJob::write(const unsigned char *bytes, std::size_t count) {
    if (failed()) return false;
    if (recording_) {
        if (copy_.size() + count > kMaxCopyBytes) {
            return fail(format("One copy takes more than %zu MiB: too long to print %d copies", kMaxCopyBytes >> 20,
                               copies_));
        }
        copy_.insert(copy_.end(), bytes, bytes + count);
    }
    if (sink_(bytes, count)) return true;
    return fail("The printer's data cannot be written");
}

bool RasterJob::writePulse(DrawerPin pin) {
    const unsigned char pulse[] = {ESC, 'p', static_cast<unsigned char>(pin), kPulseOn, kPulseOff};
    return write(pulse, sizeof pulse);
}

bool RasterJob::feed(unsigned dots) {
    while (dots > 0) {
        const unsigned step = std::min(dots, kMaxFeedDots);
        const unsigned char command[] = {ESC, 'J', static_cast<unsigned char>(step)};
        if (!write(command, sizeof command)) return false;
        dots -= step;
    }
    return true;
}

bool RasterJob::beginPage(const PageFormat &page) {
    if (failed()) return false;
    if (inPage_) return fail(format("Page %d: a page begins before the last one ended", pages_ + 1));
    if (const std::string problem = pageProblem(page); !problem.empty()) {
        return fail(format("Page %d: %s", pages_ + 1, problem.c_str()));
    }
    if (pages_ == 0) {
        if (!write(kInitialise, sizeof kInitialise)) return false;
        if (page.options.drawer == DrawerPulse::BeforeJob && !writePulse(page.options.pin)) return false;
        // The copies after the first repeat what the first one sends from here on.
        recording_ = copies_ > 1;
    }
    format_ = page;
    options_ = page.options;
    inPage_ = true;
    rowsAdded_ = 0;
    usedDots_ = std::min(page.width, kHeadDots);
    cropLeft_ = (page.width - usedDots_) / 2;
    headLeft_ = (kHeadDots - usedDots_) / 2;
    printedOnPage_ = false;
    blankRows_ = 0;
    band_.assign(static_cast<std::size_t>(kBandRows) * kHeadBytes, 0);
    bandRows_ = 0;
    if (isGrey(page)) {
        grey_ = std::make_unique<GreyRows>(page);
        dotRowBytes_ = (page.width + 7) / 8;
        dotOneIsBlack_ = true;
    } else {
        grey_.reset();
        dotRowBytes_ = page.bytesPerLine;
        dotOneIsBlack_ = page.oneIsBlack;
    }
    return true;
}

bool RasterJob::addRow(const unsigned char *row) {
    if (failed()) return false;
    if (!inPage_) return fail("A row comes outside a page");
    if (rowsAdded_ == format_.height) {
        return fail(format("Page %d: more than its %u rows", pages_ + 1, format_.height));
    }
    ++rowsAdded_;
    if (grey_) row = grey_->dither(row);
    if (bandRows_ == kBandRows && !flushBand()) return false;
    unsigned char *out = band_.data() + static_cast<std::size_t>(bandRows_) * kHeadBytes;
    std::fill_n(out, kHeadBytes, 0);
    // Head dot d prints page dot d - headLeft + cropLeft; a byte at a time, with the head's
    // dots outside the page kept white.
    bool black = false;
    const unsigned end = headLeft_ + usedDots_;
    for (unsigned byte = headLeft_ / 8; byte * 8 < end; ++byte) {
        const unsigned first = byte * 8;
        unsigned mask = 0xFF;
        if (first < headLeft_) mask &= 0xFFu >> (headLeft_ - first);
        if (first + 8 > end) mask &= (0xFFu << (first + 8 - end)) & 0xFFu;
        const long pageDot = static_cast<long>(first) - static_cast<long>(headLeft_) + static_cast<long>(cropLeft_);
        const unsigned dots = dotsFrom(row, pageDot, dotRowBytes_, dotOneIsBlack_) & mask;
        out[byte] = static_cast<unsigned char>(dots);
        black = black || dots != 0;
    }
    if (!black) {
        ++blankRows_;
        return true;
    }
    // Blank paper above the page's first printed row is left out unless the page keeps
    // its length; within the page it is always fed, never sent as rows.
    if (blankRows_ > 0 && (printedOnPage_ || options_.length == PageLength::Full)) {
        // The band so far prints before the feed; the row just placed starts a new one.
        const std::vector<unsigned char> held(out, out + kHeadBytes);
        if (!flushBand() || !feed(blankRows_)) return false;
        std::copy(held.begin(), held.end(), band_.begin());
    }
    blankRows_ = 0;
    ++bandRows_;
    printedOnPage_ = true;
    return true;
}

bool RasterJob::flushBand() {
    if (bandRows_ == 0) return true;
    // Rows are as wide as the band's rightmost black dot needs.
    unsigned usedBytes = 1;
    for (int row = 0; row < bandRows_; ++row) {
        const unsigned char *bytes = band_.data() + static_cast<std::size_t>(row) * kHeadBytes;
        for (unsigned i = kHeadBytes; i > usedBytes; --i) {
            if (bytes[i - 1] != 0) {
                usedBytes = i;
                break;
            }
        }
    }
    // The band's rows go into the frame as they are (1 = black), built without the SDK's
    // picture globals, so that jobs on other threads never share them.
    const int rowBytes = static_cast<int>(usedBytes);
    std::vector<unsigned char> frame(ostrel::frame::rasterFrameLength(rowBytes, bandRows_));
    frame.resize(ostrel::frame::writeRasterFrame(band_.data(), rowBytes, kHeadBytes, bandRows_,
                                                 ostrel::frame::Polarity::OneIsBlack, frame.data()));
    bandRows_ = 0;
    return write(frame.data(), frame.size());
}

bool RasterJob::endPage() {
    if (failed()) return false;
    if (!inPage_) return fail("A page ends that did not begin");
    if (rowsAdded_ != format_.height) {
        return fail(format("Page %d ends after %u of its %u rows", pages_ + 1, rowsAdded_, format_.height));
    }
    if (!flushBand()) return false;
    // The blank rows at the bottom: a receipt is not followed by a page length of paper.
    if (options_.length == PageLength::Full && !feed(blankRows_)) return false;
    inPage_ = false;
    ++pages_;
    if (pageSent_) pageSent_(pages_);
    if (options_.cut == CutMode::EndOfPage && !write(kCut, sizeof kCut)) return false;
    return true;
}

bool RasterJob::finish() {
    if (failed()) return false;
    if (inPage_) return fail(format("Page %d ends after %u of its %u rows", pages_ + 1, rowsAdded_, format_.height));
    if (pages_ == 0) return fail("The job holds no page");
    // Each copy ends with its own cut, or with its last lines fed past the tear bar.
    if (options_.cut == CutMode::EndOfJob && !write(kCut, sizeof kCut)) return false;
    if (options_.cut == CutMode::None && !feed(kTearBarFeedDots)) return false;
    recording_ = false;
    const int pagesPerCopy = pages_;
    for (int copy = 2; copy <= copies_; ++copy) {
        if (!write(copy_.data(), copy_.size())) return false;
        for (int page = 1; page <= pagesPerCopy; ++page) {
            ++pages_;
            if (pageSent_) pageSent_(page);
        }
    }
    if (options_.drawer == DrawerPulse::AfterJob && !writePulse(options_.pin)) return false;
    return true;
}

}  // namespace rasterjob
