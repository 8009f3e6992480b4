// One print job for the MTX-R410 made of 1-bit pages: the rows become the printer's raster
// frames (built by the SDK), blank paper becomes paper feeds, and the job's options add the
// cut, the drawer pulse and the copies. It knows nothing of where the pages come from: the
// CUPS filter reads them from a raster stream; a printer application hands over the pages
// its print system gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rasterjob {

enum class CutMode : std::uint32_t { None = 0, EndOfJob = 1, EndOfPage = 2 };
enum class DrawerPulse : std::uint32_t { None = 0, BeforeJob = 1, AfterJob = 2 };
enum class DrawerPin : std::uint32_t { Pin2 = 0, Pin5 = 1 };
// Blank paper at the top and bottom of a page: left out (the printed height), or fed so
// that the page keeps its full length.
enum class PageLength : std::uint32_t { Printed = 0, Full = 1 };

// The print head: 72 mm at 203 dpi, in the middle of the 80 mm paper path.
inline constexpr unsigned kResolution = 203;
inline constexpr unsigned kHeadDots = 576;
// Wider pages are refused rather than read: far past any roll or sheet size at 203 dpi.
inline constexpr unsigned kMaxPageDots = 8192;
// Rows per raster frame: bounds the memory a long page needs.
inline constexpr int kBandRows = 256;
// From the print line to the tear bar: what the paper is fed at the end of a copy that
// is not cut, so that its last lines can be torn off (15 mm).
inline constexpr unsigned kTearBarFeedDots = 120;
// The most bytes one copy may take when the job prints more than one: the copies after
// the first repeat it from memory.
inline constexpr std::size_t kMaxCopyBytes = std::size_t{64} << 20;

struct PageOptions {
    CutMode cut = CutMode::EndOfJob;
    DrawerPulse drawer = DrawerPulse::None;
    DrawerPin pin = DrawerPin::Pin2;
    PageLength length = PageLength::Printed;
};

// The options as the numbers a page description carries them; a number that stands for
// no choice falls back to the choice that does nothing (no cut, no pulse, pin 2, the
// printed height).
PageOptions optionsFromNumbers(std::uint32_t cut, std::uint32_t drawer, std::uint32_t pin, std::uint32_t length);

struct PageFormat {
    unsigned width = 0;  // dots per row
    unsigned height = 0;  // rows
    unsigned bytesPerLine = 0;
    unsigned bitsPerColour = 1;
    unsigned bitsPerDot = 1;
    bool oneIsBlack = true;  // false when a 1 bit is a white dot
    unsigned xResolution = kResolution;
    unsigned yResolution = kResolution;
    PageOptions options;
};

// Why the printer cannot print a page of this format, or empty when it can.
std::string pageProblem(const PageFormat &format);

// Where the printer's bytes go; false when they cannot be written.
using ByteSink = std::function<bool(const unsigned char *bytes, std::size_t count)>;
// Told each page the printer was sent, counting from 1 within each copy.
using PageSent = std::function<void(int page)>;

// A page is placed with its middle under the middle of the head: a page wider than the
// head (the 80 mm roll, a sheet) gives its middle 576 dots, a narrower one (a 58 mm roll,
// which sits in the middle of the paper path) prints in the middle of the head.
class RasterJob {
public:
    RasterJob(ByteSink sink, int copies = 1, PageSent pageSent = {});

    // Each returns false once the job has failed; error() then says why. What was
    // written before stays written.
    bool beginPage(const PageFormat &format);
    // One row of the page, bytesPerLine bytes as the format describes them.
    bool addRow(const unsigned char *row);
    bool endPage();
    // Ends the copy, prints the other copies and ends the job.
    bool finish();

    int pages() const { return pages_; }
    bool failed() const { return !error_.empty(); }
    const std::string &error() const { return error_; }

private:
    bool write(const unsigned char *bytes, std::size_t count);
    bool writePulse(DrawerPin pin);
    bool feed(unsigned dots);
    bool flushBand();
    bool fail(std::string reason);

    ByteSink sink_;
    int copies_;
    PageSent pageSent_;
    std::string error_;
    int pages_ = 0;
    bool inPage_ = false;
    bool recording_ = false;
    std::vector<unsigned char> copy_;
    PageOptions options_;

    // The page being printed.
    PageFormat format_;
    unsigned rowsAdded_ = 0;
    unsigned cropLeft_ = 0;  // first page dot under the head
    unsigned headLeft_ = 0;  // head dot of the page's first dot
    unsigned usedDots_ = 0;  // page dots under the head
    bool printedOnPage_ = false;
    unsigned blankRows_ = 0;  // held back until a printed row or the page's end says what they are
    std::vector<unsigned char> band_;  // rows as the head prints them, 1 = black
    int bandRows_ = 0;
};

}  // namespace rasterjob
