// The CUPS front end of the raster job: reads the pages of a CUPS raster stream with
// libcups and hands them to the raster job (raster_job.h), which makes the printer's bytes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

#include <cups/raster.h>

#include "raster_job.h"

namespace mtxfilter {

// Header fields that carry the PPD's options.
inline constexpr int kCutField = 0;     // cupsInteger[0]
inline constexpr int kDrawerField = 1;  // cupsInteger[1]
inline constexpr int kPinField = 2;     // cupsInteger[2]
inline constexpr int kLengthField = 3;  // cupsInteger[3]
inline constexpr int kDitheringField = 4;  // cupsInteger[4]: grey pages' dithering
inline constexpr int kDotGainField = 5;    // cupsInteger[5]: grey pages' brightness, the dot gain in percent

// Where the raster comes from: the bytes read (up to `count`), 0 at its end, -1 on error.
using ByteSource = std::function<ssize_t(unsigned char *bytes, std::size_t count)>;
using rasterjob::ByteSink;
using rasterjob::PageSent;

struct JobResult {
    bool ok = true;
    int pages = 0;  // pages sent, copies included
    std::string error;  // what went wrong, for an "ERROR: " line
};

// Reads raster pages from `source` until it ends and writes the printer's commands for
// `copies` copies to `sink`. A stream that is no CUPS raster or holds no page, one that
// ends inside a page or a page header, the first page that cannot be printed, or a failed
// write ends the job with the reason; what was written before stays written.
JobResult convertJob(const ByteSource &source, const ByteSink &sink, int copies = 1, const PageSent &pageSent = {});

// The page format of a header, or the reason it cannot be printed. The header comes from
// the stream: its enumerated fields are read as the numbers they hold, which need not be
// any value of their enumerations.
struct HeaderReading {
    rasterjob::PageFormat format;
    std::string problem;
};
HeaderReading readHeader(const cups_page_header2_t &header);

}  // namespace mtxfilter
