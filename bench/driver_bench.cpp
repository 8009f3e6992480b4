// The CUPS driver on the documents a shop prints, as CUPS rasterises them (cupsfilter with
// the driver's PPD):
// - BM_DriverJob: the filter's work per job, with the bytes the printer gets against the
//   bytes the driver sent before it fed blank paper (every row from the page's top to its
//   last printed row, as raster; the page at the former default 80 x 297 mm and without
//   the queue's text defaults), and the paper used (the virtual printer's receipt)
//   against the printed height;
// - BM_LpToJobDone: on a cupsd of the bench's own (needs root), the time from `lp` to the
//   job leaving the queue, for the queue's device URI with and without the SNMP query;
// - BM_LpToLastByte: on the same cupsd, the time from `lp` to the receipt's last byte (its
//   cut) at the virtual printer, for a 150 mm receipt PDF with the queue's default page,
//   the same through the former PDF path (the PPD without its application/pdf filter:
//   pdftopdf and gstoraster on the roll's 5 m page), the same receipt given its own page
//   size, and the floor: the driver's bytes for it
//   through a raw queue, and Ghostscript's own start alone (BM_GhostscriptStart), so that
//   default / (raw + Ghostscript) and default / own size are ratios of one run.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>
#include <cups/cups.h>

#include "cups_daemon.h"
#include "cups_raster_job.h"
#include "printer_host.h"
#include "virtual_printer/virtual_printer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The process id keeps two runs apart. This must stay above kDocuments, whose initialiser writes
// files into this folder before main starts: objects in one source file are initialised in the
// order they are defined.
const std::string kFolder = (fs::temp_directory_path() / ("driver-bench-" + std::to_string(::getpid()))).string();

// Returns the command's standard output and drops its exit status, so callers judge success by
// what came out: rasterOf by the raster file, BM_LpToJobDone by the job id. If the pipe cannot be
// opened, the result is empty.
std::string run(const std::string &command) {
    std::string output;
    if (FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        ::pclose(pipe);
    }
    return output;
}

Bytes readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Object numbers are the index in `objects` plus one. Catalogue, page tree and font take 1 to 3;
// each page then adds its content stream and its page object. Three pages give contents 4, 6, 8
// and pages 5, 7, 9, so Kids reads "5 0 R 7 0 R 9 0 R".
void writePdf(const std::string &path, double width, double height, const std::vector<std::string> &pages) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"};
    std::string kids;
    for (const std::string &content : pages) {
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
        std::ostringstream page;
        // At this point objects.size() is the number of the content stream just added; after the
        // next push_back it is the number of the page itself, which goes into Kids.
        page << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << width << ' ' << height
             << "] /Resources << /Font << /F1 3 0 R >> >> /Contents " << objects.size() << " 0 R >>";
        objects.push_back(page.str());
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    // The page tree can be filled in only now that the page numbers are known; its empty slot was
    // reserved at the start because the catalogue and the pages refer to it as object 2.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the first digit of
        // its "N 0 obj" line, as the cross-reference table requires.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The count includes the free entry 0. Each entry must be exactly 20 bytes, which is why there
    // is a space before the newline: 10 digits, space, 5 digits, space, letter, space, newline.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << pdf;
}

// PDF measures y upwards from the bottom edge, so the first baseline is at pageHeight - top. Lines
// are size + 2 points apart: with 567, 20, 30 and 9 they run from y = 547 down to 547 - 29 * 11 =
// 228, still on the page.
std::string receiptText(double pageHeight, double top, int lines, int size) {
    std::ostringstream content;
    content << "BT /F1 " << size << " Tf " << size + 2 << " TL 14 " << pageHeight - top << " Td\n";
    for (int i = 0; i < lines; ++i) content << "(ITEM " << i << "   1,00 x 2   TOTAL 2,00) Tj T*\n";
    content << "ET\n";
    return content.str();
}

struct Document {
    const char *name;
    std::string file;
    std::string queueDefaults;  // the job options the installed queue adds
};

// The review's documents: a text receipt on an 80 x 200 mm page, a 1000 mm receipt, three
// A4 pages of text, and a plain text receipt.
std::vector<Document> documents() {
    fs::create_directories(kFolder);
    const std::string receipt = kFolder + "/receipt.pdf", longReceipt = kFolder + "/long.pdf",
                      sheets = kFolder + "/a4.pdf", text = kFolder + "/receipt.txt";
    // Page sizes are in points, 72 to the inch: 227 x 567 is about 80 x 200 mm, and 2835 is about
    // 1000 mm.
    writePdf(receipt, 227, 567, {receiptText(567, 20, 30, 9)});
    writePdf(longReceipt, 227, 2835, {receiptText(2835, 20, 250, 9)});
    const std::string page = receiptText(842, 60, 50, 11);
    writePdf(sheets, 595, 842, {page, page, page});
    {
        std::ofstream out(text);
        for (int i = 0; i < 40; ++i) out << "ITEM " << i << "   1,00 x 2   TOTAL 2,00\n";
    }
    return {{"text receipt PDF", receipt, ""},
            {"1000 mm receipt PDF", longReceipt, ""},
            {"3 A4 pages", sheets, ""},
            {"text file", text, "-o cpi=17 -o lpi=8"}};
}

// Each call overwrites the same job.ras, so the raster is returned in memory rather than as a
// path. The options go in unquoted, because the shell has to split them into separate arguments.
// When cupsfilter writes nothing the result is empty, which BM_DriverJob checks for.
Bytes rasterOf(const std::string &file, const std::string &options) {
    const std::string out = kFolder + "/job.ras";
    run("cupsfilter -p '" + std::string(MTX_PPD) + "' -m application/vnd.cups-raster " + options + " '" + file +
        "' > '" + out + "' 2>/dev/null");
    return readAll(out);
}

struct Converted {
    mtxfilter::JobResult result;
    Bytes printer;
};

// Runs the filter's conversion wholly in memory, so the timing holds no file or pipe work. The
// result starts empty on each call, so the bytes of one benchmark iteration do not pile up on
// those of the last.
Converted convert(const Bytes &raster) {
    Converted converted;
    std::size_t at = 0;
    converted.result = mtxfilter::convertJob(
        [&](unsigned char *bytes, std::size_t count) -> ssize_t {
            // Clamped to what is left; once the raster is used up this gives 0, which tells the
            // reader that the input has ended.
            const std::size_t n = std::min(count, raster.size() - at);
            std::memcpy(bytes, raster.data() + at, n);
            at += n;
            return static_cast<ssize_t>(n);
        },
        [&](const unsigned char *bytes, std::size_t count) {
            converted.printer.insert(converted.printer.end(), bytes, bytes + count);
            return true;
        });
    return converted;
}

// What the driver sent before it fed blank paper: per page, every row from the top to the
// last printed one as a raster record (4 + 72 bytes), in frames of 256 rows (6 bytes
// each), after ESC @, then the cut.
double bytesBefore(const Bytes &raster) {
    // Two bytes for ESC @ and four for the cut, counted once per job.
    std::size_t total = 2 + 4;
    std::size_t at = 0;
    // cupsRasterOpenIO takes a plain function pointer, so the lambda cannot capture; the raster
    // and the read position travel through the context pointer instead.
    std::pair<const Bytes *, std::size_t *> input{&raster, &at};
    cups_raster_t *stream = cupsRasterOpenIO(
        [](void *context, unsigned char *bytes, std::size_t count) -> ssize_t {
            auto *source = static_cast<std::pair<const Bytes *, std::size_t *> *>(context);
            const std::size_t n = std::min(count, source->first->size() - *source->second);
            std::memcpy(bytes, source->first->data() + *source->second, n);
            *source->second += n;
            return static_cast<ssize_t>(n);
        },
        &input, CUPS_RASTER_READ);
    cups_page_header2_t header;
    while (cupsRasterReadHeader2(stream, &header) != 0) {
        std::vector<unsigned char> row(header.cupsBytesPerLine);
        unsigned last = 0;
        // At most 576 dots are looked at, taken from the middle of a wider page: a width of 640
        // gives left = 32 and columns 32 to 607.
        const unsigned used = std::min(header.cupsWidth, 576u);
        const unsigned left = (header.cupsWidth - used) / 2;
        // The PPD asks for 8-bit grey (255 white); a 1-bit page is in K (1 black).
        const bool grey = header.cupsBitsPerPixel == 8;
        for (unsigned y = 0; y < header.cupsHeight; ++y) {
            // Blank rows must be read too, since the stream is sequential and the next page header
            // follows the last row.
            cupsRasterReadPixels(stream, row.data(), header.cupsBytesPerLine);
            for (unsigned x = left; x < left + used; ++x) {
                // In a 1-bit row the leftmost pixel is the top bit of its byte: x = 10 is byte 1,
                // mask 0x20.
                if (grey ? row[x] != 255 : (row[x / 8] & (0x80 >> (x % 8))) != 0) {
                    // A row count rather than an index, so 0 means a blank page, which adds
                    // nothing to the total.
                    last = y + 1;
                    break;
                }
            }
        }
        // The frame count is rounded up. With last = 300 and used = 576 this adds 300 * 76 + 2 * 6
        // = 22812 bytes.
        total += last * (4 + used / 8) + (last + 255) / 256 * 6;
    }
    cupsRasterClose(stream);
    return static_cast<double>(total);
}

void BM_DriverJob(benchmark::State &state, const Document &document) {
    const Bytes raster = rasterOf(document.file, document.queueDefaults);
    const Bytes rasterBefore = rasterOf(document.file, "-o PageSize=80.08x297.04mm");
    if (raster.empty() || rasterBefore.empty()) {
        state.SkipWithError("cupsfilter made no raster");
        return;
    }
    // Declared outside the loop because the checks and counters below use the result of the last
    // iteration. Both rasters are made beforehand, so cupsfilter is not timed.
    Converted converted;
    for (auto _ : state) {
        converted = convert(raster);
        benchmark::DoNotOptimize(converted.printer.data());
    }
    if (!converted.result.ok) {
        state.SkipWithError(converted.result.error.c_str());
        return;
    }
    vp::VirtualPrinter printer;
    printer.feed(vp::Bytes(converted.printer.begin(), converted.printer.end()));
    printer.endOfInput();
    double paperDots = 0;
    double printedDots = 0;
    for (const vp::PrintedPage &page : printer.takePages()) {
        paperDots += page.height;
        int first = -1, last = -1;
        for (int y = 0; y < page.height; ++y) {
            for (int x = 0; x < page.width; ++x) {
                if (!page.black(x, y)) continue;
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
        // Counts from the first to the last row with a black dot, both included, so gaps between
        // lines count and the margins do not. Rows 40 to 199 give 160 dots, or 20 mm at the 8 dots
        // per mm used below.
        if (first >= 0) printedDots += last - first + 1;
    }
    const double before = bytesBefore(rasterBefore);
    state.counters["bytes"] = static_cast<double>(converted.printer.size());
    state.counters["bytes_before"] = before;
    state.counters["bytes_ratio"] = static_cast<double>(converted.printer.size()) / before;
    state.counters["paper_mm"] = paperDots / 8;
    state.counters["printed_mm"] = printedDots / 8;
}

// A private cupsd with the driver's filter and a queue to the virtual printer.
class Spooler {
public:
    Spooler() : cups_(kFolder + "/cups") {
        if (!cups_.failure().empty()) return;
        ::setenv("CUPS_SERVER", cups_.server().c_str(), 1);
        fs::copy_file(MTX_FILTER, cups_.filterFolder() + "/rastertomtxr410", fs::copy_options::overwrite_existing);
        ready_ = true;
    }
    const std::string &failure() const { return cups_.failure(); }
    bool ready() const { return ready_; }
    std::string address() const { return printer_.address(); }
    vp::test::PrinterHost &printer() { return printer_; }

private:
    mtxfilter::test::CupsDaemon cups_;
    vp::test::PrinterHost printer_;
    bool ready_ = false;
};

// Built on first use, so a run filtered to BM_DriverJob starts no cupsd, and both queues share one
// daemon and one printer.
Spooler &spooler() {
    static Spooler instance;
    return instance;
}

// The receipts the virtual printer reported so far, every benchmark's jobs counted.
std::size_t gReceipts = 0;

void BM_LpToJobDone(benchmark::State &state, const std::string &uriSuffix) {
    Spooler &cups = spooler();
    if (!cups.ready()) {
        state.SkipWithError(("no cupsd of the bench's own: " + cups.failure()).c_str());
        return;
    }
    const std::string queue = uriSuffix.empty() ? "with_snmp" : "without_snmp";
    run("lpadmin -p " + queue + " -E -v 'socket://" + cups.address() + ":9100" + uriSuffix + "' -P '" + MTX_PPD +
        "' 2>/dev/null");
    const std::string receipt = kFolder + "/receipt.pdf";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string answer = run("lp -d " + queue + " '" + receipt + "'");
        const std::size_t id = answer.find(queue + "-");
        if (id == std::string::npos) {
            state.SkipWithError(("lp: " + answer).c_str());
            return;
        }
        const int job = std::atoi(answer.c_str() + id + queue.size() + 1);
        ++gReceipts;
        const auto deadline = start + std::chrono::seconds(60);
        for (;;) {
            cups_job_t *jobs = nullptr;
            const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
            bool active = false;
            for (int i = 0; i < count; ++i) active = active || jobs[i].id == job;
            cupsFreeJobs(count, jobs);
            if (!active || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// The 150 mm receipt and the driver's bytes for it, made once.
struct ShortReceipt {
    std::string pdf = kFolder + "/receipt150.pdf";
    std::string bytes = kFolder + "/receipt150.bin";
    bool ready = false;
};

ShortReceipt &shortReceipt() {
    static ShortReceipt receipt = [] {
        ShortReceipt made;
        writePdf(made.pdf, 227, 425.2, {receiptText(425.2, 20, 30, 9)});
        const Converted converted = convert(rasterOf(made.pdf, ""));
        std::ofstream(made.bytes, std::ios::binary)
            .write(reinterpret_cast<const char *>(converted.printer.data()),
                   static_cast<std::streamsize>(converted.printer.size()));
        made.ready = converted.result.ok;
        return made;
    }();
    return receipt;
}

void BM_LpToLastByte(benchmark::State &state, const std::string &queue, const std::string &options) {
    Spooler &cups = spooler();
    ShortReceipt &receipt = shortReceipt();
    if (!cups.ready() || !receipt.ready) {
        state.SkipWithError(("no cupsd of the bench's own or no receipt: " + cups.failure()).c_str());
        return;
    }
    const bool raw = queue == "raw";
    std::string ppd = MTX_PPD;
    if (queue == "driver_before") {
        ppd = kFolder + "/before.ppd";
        std::ifstream in(MTX_PPD);
        std::ofstream out(ppd);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("*cupsFilter: \"application/pdf", 0) != 0) out << line << '\n';
        }
    }
    run("lpadmin -p " + queue + " -E -v 'socket://" + cups.address() + ":9100/?snmp=false' " +
        (raw ? std::string("-m raw") : "-P '" + ppd + "'") + " 2>/dev/null");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string answer =
            run("lp -d " + queue + " " + options + " '" + (raw ? receipt.bytes : receipt.pdf) + "' 2>&1");
        if (answer.find("request id") == std::string::npos) {
            state.SkipWithError(("lp: " + answer).c_str());
            return;
        }
        if (cups.printer().waitForPage(++gReceipts, std::chrono::seconds(60)).empty()) {
            state.SkipWithError("the receipt did not reach the printer");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// Ghostscript's start and end with nothing to render: what any PDF job pays for it.
void BM_GhostscriptStart(benchmark::State &state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage -c quit 2>&1");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// Creates the documents on disk as a side effect, before main. BM_LpToJobDone relies on
// receipt.pdf from here.
const std::vector<Document> kDocuments = documents();

const bool kRegistered = [] {
    for (const Document &document : kDocuments) {
        benchmark::RegisterBenchmark((std::string("BM_DriverJob/") + document.name).c_str(), BM_DriverJob, document)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_LpToJobDone/socket_with_snmp", BM_LpToJobDone, std::string())
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LpToJobDone/socket_snmp_false", BM_LpToJobDone, std::string("/?snmp=false"))
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    for (const auto &[name, queue, options] :
         {std::tuple<const char *, const char *, const char *>{"receipt150_default", "driver", ""},
          {"receipt150_before_5m_page", "driver_before", ""},
          {"receipt150_own_size", "driver", "-o PageSize=Custom.227x425.2"},
          {"receipt150_raw_queue", "raw", "-o raw"}}) {
        benchmark::RegisterBenchmark((std::string("BM_LpToLastByte/") + name).c_str(), BM_LpToLastByte,
                                     std::string(queue), std::string(options))
            ->UseManualTime()
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_GhostscriptStart", BM_GhostscriptStart)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
