// The MTX-R410's CUPS driver: turns a stream of 1-bit CUPS raster pages into the printer's
// commands. The pictures go through the SDK's raster frame builder; the job options that
// the PPD puts in each page header add the cut and the drawer pulse.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

#include <cups/raster.h>

namespace mtxfilter {

// What the PPD's options write into the page header.
enum class CutMode : unsigned { None = 0, EndOfJob = 1, EndOfPage = 2 };
enum class DrawerPulse : unsigned { None = 0, BeforeJob = 1, AfterJob = 2 };
enum class DrawerPin : unsigned { Pin2 = 0, Pin5 = 1 };

// Header fields that carry the options.
inline constexpr int kCutField = 0;     // cupsInteger[0]
inline constexpr int kDrawerField = 1;  // cupsInteger[1]
inline constexpr int kPinField = 2;     // cupsInteger[2]

// The print head: 72 mm at 203 dpi, centred on the 80 mm roll.
inline constexpr unsigned kResolution = 203;
inline constexpr unsigned kHeadDots = 576;
// Wider pages are refused rather than read: far past any roll or sheet size at 203 dpi.
inline constexpr unsigned kMaxPageDots = 8192;
// Rows per raster frame: bounds the memory a long page needs.
inline constexpr int kBandRows = 256;

// Where the raster comes from: the bytes read (up to `count`), 0 at its end, -1 on error.
using ByteSource = std::function<ssize_t(unsigned char *bytes, std::size_t count)>;
// Where the printer's bytes go; false when they cannot be written.
using ByteSink = std::function<bool(const unsigned char *bytes, std::size_t count)>;

struct JobResult {
    bool ok = true;
    int pages = 0;
    std::string error;  // what went wrong, for an "ERROR: " line
};

// Reads raster pages from `source` until it ends and writes the printer's commands to
// `sink`. A stream that is no CUPS raster or holds no page, the first page that cannot be
// printed (a header the printer cannot take, rows missing) or a failed write ends the job
// with the reason; what was written before stays written.
JobResult convertJob(const ByteSource &source, const ByteSink &sink);

// The reason a page header cannot be printed, or empty when it can.
std::string headerProblem(const cups_page_header2_t &header);

}  // namespace mtxfilter
