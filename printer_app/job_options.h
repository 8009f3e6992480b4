// The receipt options a print job carries as IPP attributes of their own: where the paper
// is cut and when the cash drawer opens. Each is a keyword attribute with a -default and
// a -supported attribute on the printer; the web interface sets the defaults.
#pragma once

#include <string_view>
#include <vector>

#include "raster_job.h"

namespace mtxapp {

struct KeywordOption {
    const char *name;                     // the IPP attribute
    std::vector<const char *> keywords;   // the values, the default first
};

// "media-cut": "copy" (after each copy), "page" (after each page), "none" (fed to the tear bar).
// "cash-drawer-pulse": "none", "before-job", "after-job".
// "cash-drawer-pin": "pin-2", "pin-5" (the drawer connector pin the pulse goes to).
const std::vector<KeywordOption> &receiptOptions();

// The raster job options the keywords stand for; an unknown or missing keyword keeps the
// default. `value` looks a keyword up by attribute name (empty when the job has none).
template <typename Lookup>
rasterjob::PageOptions pageOptionsFrom(const Lookup &value);

// The cut IPP's standard "finishings" ask for, as a "media-cut" keyword: "page" for
// trim-after-pages, "copy" for trim-after-copies; empty when they ask for no trim. "none"
// is empty too: CUPS's driverless queue sends it with every job whose user chose no cut,
// and such a job keeps the printer's default cut.
std::string_view cutOfFinishings(const std::vector<int> &finishings);

// The "finishings-supported" values: none and the two cuts above.
const std::vector<int> &supportedFinishings();

rasterjob::PageOptions pageOptionsFromKeywords(std::string_view cut, std::string_view drawer, std::string_view pin);

template <typename Lookup>
rasterjob::PageOptions pageOptionsFrom(const Lookup &value) {
    return pageOptionsFromKeywords(value("media-cut"), value("cash-drawer-pulse"), value("cash-drawer-pin"));
}

}  // namespace mtxapp
