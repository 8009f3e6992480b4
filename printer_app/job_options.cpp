/*
 * Holds the receipt keywords and turns a job's choices into raster job options. The driver
 * publishes the keyword table as printer attributes. When a job prints, its finishings may first
 * be reduced to a cut keyword, which then takes the same mapping as one the job named itself.
 */
#include "job_options.h"

namespace mtxapp {

const std::vector<KeywordOption> &receiptOptions() {
    // Static, since the driver keeps pointers to the names after its setup call returns.
    static const std::vector<KeywordOption> options{
        {"media-cut", {"copy", "page", "none"}},
        {"cash-drawer-pulse", {"none", "before-job", "after-job"}},
        {"cash-drawer-pin", {"pin-2", "pin-5"}},
    };
    return options;
}

// IPP's enum values for finishings: none, trim-after-pages, trim-after-copies.
constexpr int kFinishingsNone = 3;
constexpr int kTrimAfterPages = 60;
constexpr int kTrimAfterCopies = 62;

std::string_view cutOfFinishings(const std::vector<int> &finishings) {
    std::string_view cut;
    for (int value : finishings) {
        // Cutting after pages wins wherever it stands in the list: 62 then 60 gives "page", 3 then
        // 62 gives "copy", and 3 alone stays empty.
        if (value == kTrimAfterPages) return "page";
        if (value == kTrimAfterCopies) cut = "copy";
    }
    return cut;
}

const std::vector<int> &supportedFinishings() {
    static const std::vector<int> values{kFinishingsNone, kTrimAfterPages, kTrimAfterCopies};
    return values;
}

rasterjob::PageOptions pageOptionsFromKeywords(std::string_view cut, std::string_view drawer, std::string_view pin) {
    rasterjob::PageOptions options;
    // A copy ends with its cut: the raster job repeats the whole copy, cut included.
    options.cut = rasterjob::CutMode::EndOfJob;
    if (cut == "page") options.cut = rasterjob::CutMode::EndOfPage;
    if (cut == "none") options.cut = rasterjob::CutMode::None;
    options.drawer = rasterjob::DrawerPulse::None;
    if (drawer == "before-job") options.drawer = rasterjob::DrawerPulse::BeforeJob;
    if (drawer == "after-job") options.drawer = rasterjob::DrawerPulse::AfterJob;
    options.pin = pin == "pin-5" ? rasterjob::DrawerPin::Pin5 : rasterjob::DrawerPin::Pin2;
    options.length = rasterjob::PageLength::Printed;
    return options;
}

}  // namespace mtxapp
