// One print job for the MTX-R410 made of 1-bit or 8-bit grey pages: grey rows are dithered
// into dots by the SDK's ditherer, the rows become the printer's raster frames (built by
// the SDK), blank paper becomes paper feeds, and the job's options add the cut, the drawer
// pulse and the copies. It knows nothing of where the pages come from: the CUPS filter
// reads them from a raster stream; a printer application hands over the pages its print
// system gives it. No job changes the printer's stored settings (its print density stays
// what the configurator set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rasterjob {

enum class CutMode : std::uint32_t { None = 0, EndOfJob = 1, EndOfPage = 2 };
enum class DrawerPulse : std::uint32_t { None = 0, BeforeJob = 1, AfterJob = 2 };
enum class DrawerPin : std::uint32_t { Pin2 = 0, Pin5 = 1 };
// Blank paper at the top and bottom of a page: left out (the printed height), or fed so
// that the page keeps its full length.
enum class PageLength : std::uint32_t { Printed = 0, Full = 1 };
// How a grey page becomes dots (a 1-bit page prints as it is): error diffusion for photos
// (Floyd-Steinberg, or Atkinson's lighter and crisper variant), the 8 x 8 ordered pattern
// for logos and screenshots (flat areas stay even, edges stay put), or a plain threshold
// for line art.
enum class Dithering : std::uint32_t { ErrorDiffusion = 0, Threshold = 1, Ordered = 2, Atkinson = 3 };

// The brightness of grey pages, as the SDK's dot gain compensation: how much darker than
// it should (in percent) thermal paper shows a 50 % dot pattern, because its dots spread.
// The ditherer puts correspondingly fewer dots in the mid-tones and shadows (the share c
// of dots prints as 1 - (1 - c)^k dark, k from the gain), so more gain prints lighter and
// keeps a photo's shadows apart. 0 dithers the grey's own light (sRGB undone). The default
// lightens the mid-greys: a 10 % grey gets fewer than 10 % dots.
inline constexpr unsigned kMinDotGain = 0;
inline constexpr unsigned kMaxDotGain = 40;
inline constexpr unsigned kDefaultDotGain = 30;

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
    // Grey pages only.
    Dithering dithering = Dithering::ErrorDiffusion;
    unsigned dotGain = kDefaultDotGain;  // kMinDotGain..kMaxDotGain
};

// The options as the numbers a page description carries them; a number that stands for
// no choice falls back to the choice that does nothing (no cut, no pulse, pin 2, the
// printed height). The dithering and brightness of grey pages keep their defaults.
PageOptions optionsFromNumbers(std::uint32_t cut, std::uint32_t drawer, std::uint32_t pin, std::uint32_t length);
// The same with the grey pages' dithering (the numbers of Dithering) and dot gain in
// percent; an unknown dithering number is error diffusion, a gain past kMaxDotGain the
// default.
PageOptions optionsFromNumbers(std::uint32_t cut, std::uint32_t drawer, std::uint32_t pin, std::uint32_t length,
                               std::uint32_t dithering, std::uint32_t dotGain);

// A page is 1 bit per dot (bitsPerColour = bitsPerDot = 1, 8 dots a byte, the most
// significant bit the leftmost dot) or 8-bit grey (bitsPerColour = bitsPerDot = 8, a byte
// a dot, coded like sRGB as CUPS's sGray and PAPPL's grey pages are). Grey rows are
// dithered with the page's options.dithering and options.dotGain, as the SDK's ditherer
// dithers them; a row of paper white prints no dot, and the rows below it are dithered
// afresh (no error carried across white paper, so no stray dots below a picture).
struct PageFormat {
    unsigned width = 0;  // dots per row
    unsigned height = 0;  // rows
    unsigned bytesPerLine = 0;
    unsigned bitsPerColour = 1;
    unsigned bitsPerDot = 1;
    // 1 bit: false when a 1 bit is a white dot. Grey: false when 0 is black and 255 white
    // (a white or luminance space), true when 255 is black (an ink space).
    bool oneIsBlack = true;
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

class GreyRows;

// A page is placed with its middle under the middle of the head: a page wider than the
// head (the 80 mm roll, a sheet) gives its middle 576 dots, a narrower one (a 58 mm roll,
// which sits in the middle of the paper path) prints in the middle of the head.
class RasterJob {
public:
    RasterJob(ByteSink sink, int copies = 1, PageSent pageSent = {});
    ~RasterJob();
    RasterJob(RasterJob &&) noexcept;
    RasterJob &operator=(RasterJob &&) noexcept;

    // Each returns false once the job has failed; error() then says why. What was
    // written before stays written.
    bool beginPage(const PageFormat &format);
    // One row of the page, bytesPerLine bytes as the format describes them; grey rows are
    // dithered top to bottom as they come.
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
    // The 1-bit rows the job places: the page's own, or a grey page's dithered rows.
    unsigned dotRowBytes_ = 0;
    bool dotOneIsBlack_ = true;
    // A grey page's rows dithered into a 1-bit row (1 = black) of the page's width.
    std::unique_ptr<GreyRows> grey_;
};

}  // namespace rasterjob
