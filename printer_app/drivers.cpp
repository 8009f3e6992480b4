#include "drivers.h"

#include <cstring>
#include <string>
#include <vector>

#include "job_options.h"
#include "printing.h"
#include "roll_widths.h"

namespace mtxapp {

namespace {

// Fixed lengths for clients that pick a size from a list; the roll takes any in between.
constexpr int kListedLengthsMm[] = {100, 150, 200, 297};
// Must be one of the listed lengths, so that the default size built in setUpDriver is also a name
// in the media list.
constexpr int kDefaultLengthMm = 200;

// One entry for each roll, written out by hand: a roll added to kRolls needs a line here too. The
// table is not const because driverList gives PAPPL a plain pointer to it.
pappl_pr_driver_t gDrivers[] = {
    {kRolls[0].driver, kRolls[0].description, kDeviceId, nullptr},
    {kRolls[1].driver, kRolls[1].description, kDeviceId, nullptr},
};

// PAPPL keeps the media names as pointers: they live as long as the program.
const std::vector<std::string> &mediaNames(const Roll &roll) {
    static std::vector<std::string> names[std::size(kRolls)];
    // The position in kRolls picks the list, so `roll` must refer to an element of that array; a
    // copy of a Roll would give a meaningless index.
    std::vector<std::string> &list = names[&roll - kRolls];
    // Filled on the first call only. Adding names later could move the strings and leave PAPPL
    // with dangling pointers.
    if (list.empty()) {
        const std::string width = std::to_string(roll.widthMm);
        for (int length : kListedLengthsMm) {
            // A width of 80 and a length of 100 give "om_80x100mm_80x100mm".
            const std::string size = width + "x" + std::to_string(length) + "mm";
            list.push_back("om_" + size + "_" + size);
        }
        // The roll_max and roll_min pair states the range of custom sizes; the width is the same
        // in both, so only the length varies.
        list.push_back("roll_max_" + width + "x" + std::to_string(kMaxLengthMm) + "mm");
        list.push_back("roll_min_" + width + "x" + std::to_string(kMinLengthMm) + "mm");
    }
    return list;
}

// What IPP Everywhere asks every printer to state that PAPPL leaves to the driver: a
// one-sided printer without colour management, and the overrides it takes (PAPPL accepts
// them, and a receipt's pages and documents all print alike).
void addConformanceAttributes(ipp_t *attributes) {
    ippAddBoolean(attributes, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
    ippAddString(attributes, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), "print-rendering-intent-default",
                 nullptr, "auto");
    ippAddString(attributes, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), "print-rendering-intent-supported",
                 nullptr, "auto");
    ippAddString(attributes, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), "pwg-raster-document-sheet-back",
                 nullptr, "normal");
    static const char *const overrides[] = {"document-number", "pages"};
    ippAddStrings(attributes, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), "overrides-supported",
                  static_cast<int>(std::size(overrides)), nullptr, overrides);
}

// For "media-cut" this adds media-cut-supported with copy, page and none, and media-cut-default
// with copy. IPP_CONST_TAG makes CUPS keep the keyword pointers without copying them, so they must
// outlive the attributes, as the literals in receiptOptions do. The attribute names are copied, so
// local strings will do for them.
void addKeywordOption(ipp_t *attributes, const KeywordOption &option) {
    const std::string supported = std::string(option.name) + "-supported";
    const std::string fallback = std::string(option.name) + "-default";
    ippAddStrings(attributes, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), supported.c_str(),
                  static_cast<int>(option.keywords.size()), nullptr, option.keywords.data());
    ippAddString(attributes, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), fallback.c_str(), nullptr,
                 option.keywords.front());
}

}  // namespace

pappl_pr_driver_t *driverList(int *count) {
    *count = static_cast<int>(std::size(gDrivers));
    // The table stays owned here; the caller must not free it.
    return gDrivers;
}

bool setUpDriver(pappl_system_t *, const char *driverName, const char *, const char *, pappl_pr_driver_data_t *data,
                 ipp_t **attributes, void *) {
    const Roll *roll = nullptr;
    for (const Roll &candidate : kRolls) {
        if (std::strcmp(candidate.driver, driverName) == 0) roll = &candidate;
    }
    if (roll == nullptr) return false;

    data->rstartjob_cb = startJob;
    data->rstartpage_cb = startPage;
    data->rwriteline_cb = writeLine;
    data->rendpage_cb = endPage;
    data->rendjob_cb = endJob;
    data->status_cb = updateStatus;
    data->identify_cb = identify;
    data->testpage_cb = testPage;

    std::snprintf(data->make_and_model, sizeof data->make_and_model, "%s", roll->description);
    data->kind = PAPPL_KIND_RECEIPT;
    // About 250 mm a second: a 100 mm receipt every half second, cut included.
    data->ppm = 60;
    data->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_MONOCHROME;
    data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
    // Grey only: PAPPL 1.3.1 hands a 1-bit page over under a header of its own making (its
    // media's size, not the page's), so a black_1 page cannot be printed as it was sent.
    data->raster_types = PAPPL_PWG_RASTER_TYPE_SGRAY_8;
    // Spooled documents go to the application's own filters (addDocumentFilters), which
    // PAPPL finds by this format before its own picture filters.
    data->format = "application/octet-stream";
    data->content_default = PAPPL_CONTENT_AUTO;
    data->quality_default = IPP_QUALITY_NORMAL;
    data->scaling_default = PAPPL_SCALING_AUTO;
    data->orient_default = IPP_ORIENT_PORTRAIT;
    data->duplex = PAPPL_DUPLEX_NONE;
    data->sides_supported = PAPPL_SIDES_ONE_SIDED;
    data->sides_default = PAPPL_SIDES_ONE_SIDED;
    data->identify_supported = PAPPL_IDENTIFY_ACTIONS_SOUND;
    data->identify_default = PAPPL_IDENTIFY_ACTIONS_SOUND;
    data->has_supplies = true;

    data->num_resolution = 1;
    data->x_resolution[0] = 203;
    data->y_resolution[0] = 203;
    data->x_default = 203;
    data->y_default = 203;

    data->left_right = sideMarginHundredths(*roll);
    data->bottom_top = 0;
    const std::vector<std::string> &media = mediaNames(*roll);
    data->num_media = static_cast<int>(media.size());
    for (std::size_t i = 0; i < media.size(); ++i) data->media[i] = media[i].c_str();
    data->num_source = 1;
    data->source[0] = "main-roll";
    pappl_media_col_t &defaults = data->media_default;
    std::snprintf(defaults.size_name, sizeof defaults.size_name, "om_%dx%dmm_%dx%dmm", roll->widthMm,
                  kDefaultLengthMm, roll->widthMm, kDefaultLengthMm);
    defaults.size_width = roll->widthMm * 100;
    defaults.size_length = kDefaultLengthMm * 100;
    defaults.left_margin = data->left_right;
    defaults.right_margin = data->left_right;
    defaults.top_margin = 0;
    defaults.bottom_margin = 0;
    std::snprintf(defaults.source, sizeof defaults.source, "%s", "main-roll");
    std::snprintf(defaults.type, sizeof defaults.type, "%s", "continuous");
    data->media_ready[0] = defaults;
    data->num_type = 1;
    data->type[0] = "continuous";

    const std::vector<KeywordOption> &options = receiptOptions();
    data->num_vendor = static_cast<int>(options.size());
    *attributes = ippNew();
    addConformanceAttributes(*attributes);
    for (std::size_t i = 0; i < options.size(); ++i) {
        data->vendor[i] = options[i].name;
        addKeywordOption(*attributes, options[i]);
    }
    return true;
}

const char *driverForDevice(const char *, const char *, const char *deviceId, void *) {
    // The closing semicolon makes the model match in full: "MDL:MTX-R410X;" is not taken.
    if (deviceId == nullptr || std::strstr(deviceId, "MDL:MTX-R410;") == nullptr) return nullptr;
    // The device ID does not tell the roll width, so the first roll is assumed; the other driver
    // has to be chosen by name.
    return kRolls[0].driver;
}

}  // namespace mtxapp
