#include "printing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document_checks.h"
#include "drawer_rule.h"
#include "job_options.h"
#include "picture_pages.h"
#include "printer_status.h"
#include "printer_turns.h"
#include "receipt_output.h"
#include "roll_widths.h"
#include "stop_signal.h"
#include "test_page.h"

namespace mtxapp {

namespace {

constexpr unsigned char DLE = 0x10;
constexpr unsigned char EOT = 0x04;
constexpr unsigned char ESC = 0x1B;

// How often a waiting job asks the printer again.
constexpr auto kStatusPoll = std::chrono::milliseconds(500);

// What each condition is called in the printer's state reasons.
constexpr pappl_preason_t kStatusReasons =
    PAPPL_PREASON_OFFLINE | PAPPL_PREASON_COVER_OPEN | PAPPL_PREASON_MEDIA_EMPTY | PAPPL_PREASON_MEDIA_LOW;

// Conditions can hold together, so the flags are combined: an open cover with no paper gives both
// reasons.
pappl_preason_t reasonsOf(const PrinterConditions &conditions) {
    pappl_preason_t reasons = PAPPL_PREASON_NONE;
    if (conditions.offline) reasons |= PAPPL_PREASON_OFFLINE;
    if (conditions.coverOpen) reasons |= PAPPL_PREASON_COVER_OPEN;
    if (conditions.paperOut) reasons |= PAPPL_PREASON_MEDIA_EMPTY;
    if (conditions.paperLow) reasons |= PAPPL_PREASON_MEDIA_LOW;
    return reasons;
}

// The paper roll as the printer's one supply. Its sensors tell only out, near its end, or
// neither; a roll past the near-end mark shows as full.
void showPaper(pappl_printer_t *printer, const PrinterConditions &conditions) {
    pappl_supply_t paper{};
    paper.color = PAPPL_SUPPLY_COLOR_NO_COLOR;
    std::snprintf(paper.description, sizeof paper.description, "%s", "Paper roll");
    paper.is_consumed = true;
    // The order matters: an off-line printer's paper is unknown, shown as -1, and paper out comes
    // before paper low. The 10 and 100 stand for sensor states, not measured amounts.
    paper.level = conditions.offline ? -1 : conditions.paperOut ? 0 : conditions.paperLow ? 10 : 100;
    paper.type = PAPPL_SUPPLY_TYPE_OTHER;
    papplPrinterSetSupplies(printer, 1, &paper);
}

void showConditions(pappl_printer_t *printer, const PrinterConditions &conditions) {
    const pappl_preason_t reasons = reasonsOf(conditions);
    // The second set is added and the third removed. With only the paper low, MEDIA_LOW is added
    // and the other three are cleared; reasons outside kStatusReasons are left alone.
    papplPrinterSetReasons(printer, reasons, kStatusReasons & ~reasons);
    showPaper(printer, conditions);
}

// The returned function keeps the device pointer, so it may be used only while the device is open.
StatusExchange exchangeOn(pappl_device_t *device) {
    return [device](std::uint8_t request) -> std::optional<std::uint8_t> {
        const unsigned char query[] = {DLE, EOT, request};
        if (papplDeviceWrite(device, query, sizeof query) != static_cast<ssize_t>(sizeof query)) return std::nullopt;
        // Writes are buffered, so without the flush the request could still be waiting here while
        // the read below waits for its answer.
        papplDeviceFlush(device);
        unsigned char answer = 0;
        if (papplDeviceRead(device, &answer, 1) != 1) return std::nullopt;
        return answer;
    };
}

// Gives "" for a missing option, because startJob builds a string_view from the result and that
// must not be null. The text still belongs to the options.
const char *vendorValue(const pappl_pr_options_t *options, const char *name) {
    const char *value = cupsGetOption(name, options->num_vendor, options->vendor);
    return value != nullptr ? value : "";
}

// A job's turn on its printer, given back when the job ends however it ends.
class HeldTurn {
public:
    explicit HeldTurn(pappl_job_t *job) : printer_(papplJobGetPrinter(job)), jobId_(papplJobGetID(job)) {}
    ~HeldTurn() { printerTurns().give(printer_, jobId_); }
    HeldTurn(const HeldTurn &) = delete;
    HeldTurn &operator=(const HeldTurn &) = delete;

private:
    pappl_printer_t *printer_;
    int jobId_;
};

// Takes the job's turn on its printer: null when the job was cancelled while it waited,
// or when PAPPL started it a second time (on another thread, as 1.3.1 does when two
// requests come at once): the first start prints it, the second prints nothing.
std::unique_ptr<HeldTurn> takeTurn(pappl_job_t *job) {
    const PrinterTurns::Outcome outcome =
        printerTurns().take(papplJobGetPrinter(job), papplJobGetID(job), [job] { return !papplJobIsCanceled(job); });
    if (outcome == PrinterTurns::Outcome::Granted) return std::make_unique<HeldTurn>(job);
    if (outcome == PrinterTurns::Outcome::Duplicate) {
        papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The job was started a second time; that start prints nothing");
    }
    return nullptr;
}

struct JobOutput {
    JobOutput(pappl_device_t *device, int copies, rasterjob::PageOptions options, unsigned pagesPerCopy)
        : output(
              [device](const unsigned char *bytes, std::size_t count) {
                  return papplDeviceWrite(device, bytes, count) == static_cast<ssize_t>(count);
              },
              copies, options, pagesPerCopy) {}
    ReceiptOutput output;
    bool refused = false;  // a page was refused: the job's message says why
    std::unique_ptr<HeldTurn> turn;
};

// Null when startJob did not get as far as setting the data; the callbacks below then return
// false.
JobOutput *outputOf(pappl_job_t *job) { return static_cast<JobOutput *>(papplJobGetData(job)); }

// Always returns false, so a callback can end with `step || fail(...)` and log only when the step
// failed.
bool fail(pappl_job_t *job, const std::string &reason) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", reason.c_str());
    papplJobSetMessage(job, "%s", reason.c_str());
    return false;
}

// A document refused before it printed: the reason is the job's message.
bool refuseDocument(pappl_job_t *job, const std::string &reason) {
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
    return fail(job, reason);
}

// The roll's printable width: its width less the margins the head does not reach.
unsigned printableDots(const pappl_pr_driver_data_t &data) {
    const int widthHundredths = data.media_default.size_width - 2 * data.left_right;
    return widthHundredths > 0 ? static_cast<unsigned>(widthHundredths * 203 / 2540) : 0;
}

PrintArea printAreaOf(pappl_printer_t *printer) {
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    PrintArea area;
    area.widthDots = printableDots(data);
    area.maxRows = rowsForLength(kMaxLengthMm);
    return area;
}

struct FreeIpp {
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};

// The cut the job's standard finishings ask for (empty when they ask none).
std::string_view cutOfJobFinishings(pappl_job_t *job) {
    ipp_attribute_t *attribute = papplJobGetAttribute(job, "finishings");
    if (attribute == nullptr || ippGetValueTag(attribute) != IPP_TAG_ENUM) return {};
    std::vector<int> values;
    for (int i = 0; i < ippGetCount(attribute); ++i) values.push_back(ippGetInteger(attribute, i));
    return cutOfFinishings(values);
}

// The receipt options of a job: its own, else the printer's defaults as the web page set
// them (PAPPL 1.3.1 looks the defaults up among the job's attributes, where they never are),
// and then the drawer rule, which holds for a pulse from the defaults too.
rasterjob::PageOptions pageOptionsOf(pappl_job_t *job, const pappl_pr_options_t *options) {
    const std::unique_ptr<ipp_t, FreeIpp> defaults(papplPrinterGetDriverAttributes(papplJobGetPrinter(job)));
    std::string fallback;
    return withDrawerRule(job, pageOptionsFrom([&](const char *name) {
        if (const char *value = vendorValue(options, name); *value != '\0') return std::string(value);
        // A client that knows no vendor option asks for the cut with the standard finishings.
        if (std::strcmp(name, "media-cut") == 0) {
            if (const std::string_view cut = cutOfJobFinishings(job); !cut.empty()) return std::string(cut);
        }
        fallback = std::string(name) + "-default";
        const char *value = ippGetString(ippFindAttribute(defaults.get(), fallback.c_str(), IPP_TAG_KEYWORD), 0, nullptr);
        return std::string(value != nullptr ? value : "");
    }));
}

struct FreePrintOptions {
    void operator()(pappl_pr_options_t *options) const { papplJobDeletePrintOptions(options); }
};

// Waits while the printer cannot print; false when the job was cancelled meanwhile or the
// server is stopping (then the job's message says so). A
// printer that does not answer status requests at all (a plain network bridge) is
// printed to as it is.
bool waitUntilReady(pappl_job_t *job, pappl_device_t *device) {
    pappl_printer_t *printer = papplJobGetPrinter(job);
    const StatusExchange exchange = exchangeOn(device);
    PrinterConditions conditions = queryConditions(exchange);
    if (conditions.offline) return true;
    bool waited = false;
    while (conditions.stopsPrinting()) {
        if (!waited) {
            papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Waiting for the printer: %s",
                        conditions.paperOut ? "no paper" : conditions.coverOpen ? "cover open" : "off-line");
            papplJobSetMessage(job, "Waiting for the printer");
            papplJobSetReasons(job, PAPPL_JREASON_PRINTER_STOPPED, PAPPL_JREASON_NONE);
            waited = true;
        }
        showConditions(printer, conditions);
        std::this_thread::sleep_for(kStatusPoll);
        if (papplJobIsCanceled(job)) return false;
        if (serverStopping()) {
            fail(job, "The server stopped while the job waited for the printer");
            return false;
        }
        conditions = queryConditions(exchange);
    }
    showConditions(printer, conditions);
    if (waited) {
        papplJobSetReasons(job, PAPPL_JREASON_NONE, PAPPL_JREASON_PRINTER_STOPPED);
        papplLogJob(job, PAPPL_LOGLEVEL_INFO, "The printer is ready again");
    }
    return true;
}

struct CloseRaster {
    void operator()(cups_raster_t *raster) const { cupsRasterClose(raster); }
};

// A raster document in the spool, read page by page with libcups.
class RasterFile {
public:
    explicit RasterFile(const char *path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {
        if (fd_ >= 0) raster_.reset(cupsRasterOpen(fd_, CUPS_RASTER_READ));
    }
    ~RasterFile() {
        raster_.reset();
        if (fd_ >= 0) ::close(fd_);
    }
    RasterFile(const RasterFile &) = delete;
    RasterFile &operator=(const RasterFile &) = delete;

    bool opened() const { return raster_ != nullptr; }
    bool nextPage(cups_page_header2_t &header) { return cupsRasterReadHeader2(raster_.get(), &header) != 0; }
    bool readRow(unsigned char *row, unsigned bytes) { return cupsRasterReadPixels(raster_.get(), row, bytes) == bytes; }

private:
    int fd_;
    std::unique_ptr<cups_raster_t, CloseRaster> raster_;
};

// Reads the whole raster document before any of it prints: every page's header checked,
// every row there. Empty when it prints; else why not.
std::string rasterDocumentProblem(const char *path, const PrintArea &area, const KeepGoing &keepGoing,
                                  unsigned *pages) {
    RasterFile file(path);
    if (!file.opened()) return "The raster document cannot be read";
    *pages = 0;
    cups_page_header2_t header;
    std::vector<unsigned char> row;
    while (file.nextPage(header)) {
        if (const std::string problem = rasterPageProblem(rasterPageHeaderOf(header), area); !problem.empty()) {
            return problem;
        }
        row.resize(header.cupsBytesPerLine);
        for (unsigned y = 0; y < header.cupsHeight; ++y) {
            if (!file.readRow(row.data(), header.cupsBytesPerLine)) return "The raster document is cut short";
            if (y % 256 == 0 && !keepGoing()) return {};
        }
        ++*pages;
    }
    return *pages == 0 ? "The raster document has no page" : "";
}

bool printRasterDocument(pappl_job_t *job, pappl_device_t *device, const char *path) {
    const KeepGoing notCancelled = [job] { return !papplJobIsCanceled(job); };
    unsigned pages = 0;
    const std::string problem = rasterDocumentProblem(path, printAreaOf(papplJobGetPrinter(job)), notCancelled, &pages);
    if (papplJobIsCanceled(job)) return true;
    if (!problem.empty()) return refuseDocument(job, problem);

    const std::unique_ptr<pappl_pr_options_t, FreePrintOptions> options(
        papplJobCreatePrintOptions(job, pages, false));
    if (!options) return fail(job, "Out of memory for the job's options");
    const std::unique_ptr<HeldTurn> turn = takeTurn(job);
    if (!turn) return true;
    // Cancelled: PAPPL ends it as such; stopping: aborted, with the message.
    if (!waitUntilReady(job, device)) return papplJobIsCanceled(job);
    papplJobSetImpressions(job, static_cast<int>(pages));
    // The document is sent once; the raster job repeats it for the other copies.
    JobOutput output(device, std::max(options->copies, 1), pageOptionsOf(job, options.get()), 0);
    RasterFile file(path);
    cups_page_header2_t header;
    std::vector<unsigned char> row;
    unsigned printed = 0;
    bool ok = file.opened();
    while (ok && printed < pages && file.nextPage(header) && !papplJobIsCanceled(job)) {
        RasterPage page;
        page.width = header.cupsWidth;
        page.height = header.cupsHeight;
        page.bitsPerDot = header.cupsBitsPerPixel;
        page.xResolution = header.HWResolution[0];
        page.yResolution = header.HWResolution[1];
        row.resize(header.cupsBytesPerLine);
        ok = output.output.beginPage(page);
        for (unsigned y = 0; ok && y < header.cupsHeight; ++y) {
            ok = file.readRow(row.data(), header.cupsBytesPerLine) && output.output.addRow(row.data());
        }
        ok = ok && output.output.endPage();
        if (ok) papplJobSetImpressionsCompleted(job, static_cast<int>(++printed));
    }
    if (papplJobIsCanceled(job)) return true;
    ok = ok && printed == pages && output.output.finish();
    papplDeviceFlush(device);
    if (!ok) {
        return fail(job, !output.output.error().empty() ? output.output.error()
                                                        : "The raster document cannot be read to its end");
    }
    return true;
}

}  // namespace

bool spoolsAs(const char *format) {
    return format == nullptr || std::strcmp(format, "image/pwg-raster") == 0 || std::strcmp(format, "image/urf") == 0 ||
           std::strcmp(format, "application/octet-stream") == 0;
}

bool startJob(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *device) {
    std::unique_ptr<HeldTurn> turn = takeTurn(job);
    if (!turn || !waitUntilReady(job, device)) return false;
    const rasterjob::PageOptions pageOptions = pageOptionsOf(job, options);
    // PAPPL streams a raster document's pages once, whatever the copies; it renders a
    // picture (one page) again for each copy.
    const char *format = papplJobGetFormat(job);
    const bool raster = format != nullptr && (std::strcmp(format, "image/pwg-raster") == 0 ||
                                              std::strcmp(format, "image/urf") == 0);
    auto *output = raster ? new JobOutput(device, std::max(options->copies, 1), pageOptions, 0)
                          : new JobOutput(device, 1, pageOptions, 1);
    output->turn = std::move(turn);
    papplJobSetData(job, output);
    return true;
}

bool startPage(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *, unsigned) {
    JobOutput *output = outputOf(job);
    if (output == nullptr) return false;
    const RasterPageHeader header = rasterPageHeaderOf(options->header);
    // Before a row of the page is read: a page that declares more rows than a roll holds
    // would keep the printer for as long as the client sends.
    if (const std::string problem = rasterPageProblem(header, printAreaOf(papplJobGetPrinter(job))); !problem.empty()) {
        output->refused = true;
        return refuseDocument(job, problem);
    }
    RasterPage page;
    page.width = options->header.cupsWidth;
    page.height = options->header.cupsHeight;
    page.bitsPerDot = options->header.cupsBitsPerPixel;
    page.xResolution = options->header.HWResolution[0];
    page.yResolution = options->header.HWResolution[1];
    return output->output.beginPage(page) || fail(job, output->output.error());
}

bool writeLine(pappl_job_t *job, pappl_pr_options_t *, pappl_device_t *, unsigned, const unsigned char *line) {
    JobOutput *output = outputOf(job);
    if (output == nullptr) return false;
    return output->output.addRow(line) || fail(job, output->output.error());
}

bool endPage(pappl_job_t *job, pappl_pr_options_t *, pappl_device_t *, unsigned) {
    JobOutput *output = outputOf(job);
    if (output == nullptr) return false;
    return output->output.endPage() || fail(job, output->output.error());
}

bool endJob(pappl_job_t *job, pappl_pr_options_t *, pappl_device_t *device) {
    std::unique_ptr<JobOutput> output(outputOf(job));
    papplJobSetData(job, nullptr);
    if (!output || output->refused) return false;
    const bool ok = output->output.finish();
    papplDeviceFlush(device);
    return ok || fail(job, output->output.error());
}

bool updateStatus(pappl_printer_t *printer) {
    // A printing job is using the device, and a status request would land among its raster bytes.
    // The conditions shown last stay in place meanwhile.
    if (papplPrinterGetState(printer) == IPP_PSTATE_PROCESSING) return true;
    pappl_device_t *device = papplPrinterOpenDevice(printer);
    if (device == nullptr) {
        // Not busy, yet it cannot be reached.
        PrinterConditions unreachable;
        unreachable.offline = true;
        showConditions(printer, unreachable);
        return true;
    }
    const PrinterConditions conditions = queryConditions(exchangeOn(device));
    // The query is complete by now, so the device is released before the results are shown.
    papplPrinterCloseDevice(printer);
    showConditions(printer, conditions);
    return true;
}

bool printDocument(pappl_job_t *job, pappl_device_t *device, void *) {
    const char *path = papplJobGetFilename(job);
    std::unique_ptr<ostrel::image::FileInput> file = path != nullptr ? ostrel::image::FileInput::open(path) : nullptr;
    if (!file) return refuseDocument(job, "The document cannot be read");
    const DocumentFormat format = sniffFormat(*file);
    if (format == DocumentFormat::PwgRaster || format == DocumentFormat::AppleRaster) {
        file.reset();
        return printRasterDocument(job, device, path);
    }
    if (format != DocumentFormat::Png && format != DocumentFormat::Jpeg) {
        return refuseDocument(job, "The document is not a PNG, JPEG, PWG raster or Apple raster file");
    }
    const KeepGoing notCancelled = [job] { return !papplJobIsCanceled(job); };
    CheckedPicture picture = checkPicture(*file, printAreaOf(papplJobGetPrinter(job)), notCancelled);
    if (papplJobIsCanceled(job)) return true;
    if (!picture.source) return refuseDocument(job, picture.problem);
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Picture %dx%d printed as %ux%u dots", picture.source->width(),
                picture.source->height(), picture.width, picture.height);

    const std::unique_ptr<pappl_pr_options_t, FreePrintOptions> options(papplJobCreatePrintOptions(job, 1, false));
    if (!options) return fail(job, "Out of memory for the job's options");
    const std::unique_ptr<HeldTurn> turn = takeTurn(job);
    if (!turn) return true;
    // Cancelled: PAPPL ends it as such; stopping: aborted, with the message.
    if (!waitUntilReady(job, device)) return papplJobIsCanceled(job);
    papplJobSetImpressions(job, 1);
    // The picture is rendered once; the raster job repeats it for the other copies.
    JobOutput output(device, std::max(options->copies, 1), pageOptionsOf(job, options.get()), 0);
    const bool printed = printPicturePage(picture, output.output, notCancelled) && output.output.finish();
    papplDeviceFlush(device);
    if (papplJobIsCanceled(job)) return true;
    if (!printed) {
        return fail(job, !output.output.error().empty() ? output.output.error() : "The picture cannot be read to its end");
    }
    papplJobSetImpressionsCompleted(job, 1);
    return true;
}

void addDocumentFilters(pappl_system_t *system) {
    // The driver's own format is "application/octet-stream" (see setUpDriver): PAPPL looks
    // a document's filter up for that format before its own picture filters, and a
    // document nobody could type finds this one too.
    for (const char *format : {"image/png", "image/jpeg", "application/octet-stream", kSpooledFormat}) {
        papplSystemAddMIMEFilter(system, format, "application/octet-stream", printDocument, nullptr);
    }
}

const char *testPage(pappl_printer_t *printer, char *buffer, std::size_t size) {
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    const unsigned width = printableDots(data);
    // A file in the printer's own spool folder, which PAPPL names and makes.
    const int fd = papplPrinterOpenFile(printer, buffer, size, nullptr, "testpage", "png", "w");
    if (fd < 0) return nullptr;
    std::FILE *file = ::fdopen(fd, "wb");
    const bool written = writeTestPage(file, width);
    if (file != nullptr ? std::fclose(file) != 0 : ::close(fd) != 0) return nullptr;
    if (!written) {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "Cannot write the test page %s", buffer);
        return nullptr;
    }
    return buffer;
}

// The requested actions are not looked at, since setUpDriver offers only one; the feed serves for
// it.
void identify(pappl_printer_t *printer, pappl_identify_actions_t, const char *) {
    pappl_device_t *device = papplPrinterOpenDevice(printer);
    if (device == nullptr) return;
    // 4 mm of paper: enough to see and hear, little enough to tear off.
    const unsigned char feed[] = {ESC, 'J', 32};
    // At 203 dots an inch, 32 dots are 32 * 25.4 / 203 = 4 mm.
    papplDeviceWrite(device, feed, sizeof feed);
    papplDeviceFlush(device);
    papplPrinterCloseDevice(printer);
}

}  // namespace mtxapp
