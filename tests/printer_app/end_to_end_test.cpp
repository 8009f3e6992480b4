// The printer application as shops run it: its server on loopback with the virtual
// printer as its device over socket://, added with the `add` sub-command, checked with
// CUPS's own IPP Everywhere tests, printed to by a cupsd of the test's own through a
// driverless queue, and holding a job while the printer has no paper.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <cups/cups.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_server.h"
#include "cups_daemon.h"
#include "ipp_everywhere.h"
#include "picture_files.h"
#include "printer_host.h"
#include "test_documents.h"

namespace mtxapp::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char *kPrinter = "receipts";

// The share of black dots in columns [from, to) of the picture's rows [top, bottom).
double blackShare(const vp::test::PngImage &image, int from, int to, int top, int bottom) {
    int black = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = from; x < to; ++x) black += image.black(x, y) ? 1 : 0;
    }
    return static_cast<double>(black) / ((to - from) * (bottom - top));
}

// A control line to the virtual printer ("paper out"); its reply.
std::string control(const std::string &socketPath, const std::string &line) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return "cannot connect";
    }
    const std::string text = line + "\n";
    std::string reply;
    if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
        char c = 0;
        while (::read(fd, &c, 1) == 1 && c != '\n') reply += c;
    }
    ::close(fd);
    return reply;
}

struct PrinterState {
    int state = 0;
    int upTime = 0;
    std::vector<std::string> reasons;
    std::vector<std::string> jobStates;  // of the jobs not yet done
};

PrinterState printerState(int port) {
    PrinterState result;
    http_t *http = httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (http == nullptr) return result;
    const std::string uri = "ipp://127.0.0.1:" + std::to_string(port) + "/ipp/print/" + kPrinter;
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    static const char *const wanted[] = {"printer-state", "printer-state-reasons", "printer-up-time"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t *response = cupsDoRequest(http, request, "/ipp/print/receipts");
    if (ipp_attribute_t *state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
        result.state = ippGetInteger(state, 0);
    }
    if (ipp_attribute_t *upTime = ippFindAttribute(response, "printer-up-time", IPP_TAG_INTEGER)) {
        result.upTime = ippGetInteger(upTime, 0);
    }
    if (ipp_attribute_t *reasons = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(reasons); ++i) result.reasons.emplace_back(ippGetString(reasons, i, nullptr));
    }
    ippDelete(response);
    httpClose(http);
    return result;
}

// Asks until `done` holds for the printer's state, or the time is up.
template <typename Condition>
PrinterState waitForState(int port, Condition done, std::chrono::seconds timeout = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    PrinterState state = printerState(port);
    while (!done(state) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state = printerState(port);
    }
    return state;
}

bool hasReason(const PrinterState &state, const std::string &reason) {
    return std::find(state.reasons.begin(), state.reasons.end(), reason) != state.reasons.end();
}

class PrinterAppEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the server and cupsd need root (their own namespace and lp user)";
        vp::ServerOptions options;
        options.controlSocket = folder_ + "-vp.ctl";
        options.controlOnStdin = false;
        // A receipt ends at its cut; a short quiet period would split a job that waits.
        options.quietPeriod = std::chrono::seconds(30);
        fs::create_directories(fs::path(folder_).parent_path());
        printer_ = std::make_unique<vp::test::PrinterHost>(options);
        controlSocket_ = options.controlSocket;
        server_ = std::make_unique<AppServer>(folder_ + "/app");
        ASSERT_EQ(server_->failure(), "");
        std::string output;
        ASSERT_EQ(server_->run({"add", "-d", kPrinter, "-m", "mtx-r410_80mm", "-v",
                                "socket://" + printer_->address() + ":9100"},
                               &output),
                  0)
            << output << server_->logTail();
    }

    std::string folder_ = (fs::path(testing::TempDir()) / "printer-app").lexically_normal().string();
    std::string controlSocket_;
    std::unique_ptr<vp::test::PrinterHost> printer_;
    std::unique_ptr<AppServer> server_;
};

TEST_F(PrinterAppEndToEnd, SubCommandsListDriversAndShowThePrinter) {
    std::string drivers;
    ASSERT_EQ(server_->run({"drivers"}, &drivers), 0);
    EXPECT_THAT(drivers, HasSubstr("mtx-r410_80mm \"Vorn MTX-R410, 80 mm roll\""));
    EXPECT_THAT(drivers, HasSubstr("mtx-r410_58mm \"Vorn MTX-R410, 58 mm roll\""));
    std::string printers;
    ASSERT_EQ(server_->run({"printers"}, &printers), 0);
    EXPECT_EQ(printers, std::string(kPrinter) + "\n");
    std::string status;
    ASSERT_EQ(server_->run({"status"}, &status), 0);
    EXPECT_THAT(status, HasSubstr("Running"));
    std::string shutdown;
    EXPECT_EQ(server_->run({"shutdown"}, &shutdown), 0) << shutdown;
}

// CUPS's IPP Everywhere conformance tests (ipp_everywhere.h).
TEST_F(PrinterAppEndToEnd, IppEverywhereConformanceTestsPass) {
    // The tests want a printer that has been up for a second at least.
    EXPECT_GT(waitForState(server_->port(), [](const PrinterState &s) { return s.upTime > 0; }).upTime, 0);
    const IppEverywhereReport report = runIppEverywhere(folder_, server_->printerUri(kPrinter));
    ASSERT_EQ(report.failure, "");
    std::cout << "ipp-everywhere.test: " << report.passed << " passed, " << report.failed << " failed\n";
    RecordProperty("ipp_everywhere_passed", report.passed);
    EXPECT_EQ(report.status, 0) << report.text << server_->logTail();
    EXPECT_EQ(report.failed, 0) << report.text;
    // The required operations and attributes, the job and the printer attribute groups.
    EXPECT_GE(report.passed, 30) << report.text;
    EXPECT_THAT(report.text, HasSubstr("PWG 5100.14 section 5.1/5.2 - Required Operations and Attributes"));
}

// A cupsd of the test's own adds the printer as a driverless queue and prints a PDF whose
// QR code reads back from the receipt, and a photo whose grey ramp prints dark to light.
TEST_F(PrinterAppEndToEnd, DriverlessCupsQueuePrintsPdfAndPhoto) {
    mtxfilter::test::CupsDaemon cups(folder_ + "/cups");
    ASSERT_EQ(cups.failure(), "");
    const std::string env = "CUPS_SERVER=" + cups.server() + " ";
    std::string output;
    ASSERT_EQ(runCommand(env + "lpadmin -p shop -E -v " + quoted(server_->printerUri(kPrinter)) + " -m everywhere",
                         &output),
              0)
        << output << cups.logTail();

    const std::string pdf = folder_ + "/qr.pdf";
    ASSERT_TRUE(writeQrPdf(pdf, "MTX-R410 via IPP Everywhere"));
    ASSERT_EQ(runCommand(env + "lp -d shop " + quoted(pdf), &output), 0) << output;
    const std::string receipt = printer_->waitForPage(1, std::chrono::seconds(60));
    ASSERT_FALSE(receipt.empty()) << cups.logTail() << server_->logTail();
    std::string read;
    runCommand("zbarimg --quiet " + quoted(receipt), &read);
    EXPECT_THAT(read, HasSubstr("QR-Code:MTX-R410 via IPP Everywhere")) << receipt;

    const std::string photo = folder_ + "/ramp.jpg";
    writeFile(photo, rampJpeg(400, 200));
    ASSERT_EQ(runCommand(env + "lp -d shop " + quoted(photo), &output), 0) << output;
    const std::string photoPng = printer_->waitForPage(2, std::chrono::seconds(60));
    ASSERT_FALSE(photoPng.empty()) << cups.logTail() << server_->logTail();
    const vp::test::PngImage image = vp::test::readPng(photoPng);
    ASSERT_GT(image.height, 50);
    // The head's 576 dots from the 32nd on: the left fifth of the ramp is mostly black,
    // the right fifth mostly white, the middle in between.
    const int top = image.height / 4;
    const int bottom = image.height * 3 / 4;
    const double left = blackShare(image, 32 + 40, 32 + 140, top, bottom);
    const double middle = blackShare(image, 32 + 238, 32 + 338, top, bottom);
    const double right = blackShare(image, 32 + 436, 32 + 536, top, bottom);
    EXPECT_GT(left, 0.6) << photoPng;
    EXPECT_LT(right, 0.4) << photoPng;
    EXPECT_GT(left, middle);
    EXPECT_GT(middle, right);
}

// The cut through a driverless queue, which carries no vendor option: CUPS offers the
// printer's trims as its cutter choice and sends them as finishings, which select the cut
// (GS V); a job that asks for none keeps the printer's default, a cut after the copy.
TEST_F(PrinterAppEndToEnd, DriverlessCupsQueueCutsAsItsFinishingsAsk) {
    mtxfilter::test::CupsDaemon cups(folder_ + "/cups");
    ASSERT_EQ(cups.failure(), "");
    const std::string env = "CUPS_SERVER=" + cups.server() + " ";
    std::string output;
    ASSERT_EQ(runCommand(env + "lpadmin -p shop -E -v " + quoted(server_->printerUri(kPrinter)) + " -m everywhere",
                         &output),
              0)
        << output << cups.logTail();
    // cupsd writes the queue's PPD after lpadmin returns; until then lpoptions says so and
    // still ends with 0.
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (runCommand(env + "lpoptions -p shop -l", &output) == 0 &&
            output.find("Unable to get PPD file") == std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    EXPECT_THAT(output, HasSubstr("CutMedia/CutMedia: *None EndOfPage EndOfSet\n")) << output;

    const std::string pdf = folder_ + "/qr.pdf";
    ASSERT_TRUE(writeQrPdf(pdf, "MTX-R410 cut"));
    struct Case {
        const char *option;
        bool cut;
    };
    int page = 0;
    for (const Case &c : {Case{"", true}, Case{"-o CutMedia=EndOfPage", true}, Case{"-o CutMedia=EndOfSet", true},
                          Case{"-o finishings=60", true}}) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(runCommand(env + "lp -d shop " + c.option + " " + quoted(pdf), &output), 0) << output;
        const std::string receipt = printer_->waitForPage(++page, std::chrono::seconds(60));
        ASSERT_FALSE(receipt.empty()) << cups.logTail() << server_->logTail();
        std::ifstream transcript(receipt.substr(0, receipt.size() - 4) + ".txt");
        const std::string lines((std::istreambuf_iterator<char>(transcript)), {});
        EXPECT_EQ(lines.find("GS V cut") != std::string::npos, c.cut) << lines;
    }
}

// No paper: the printer shows media-empty and the job waits without a byte of it
// printed; paper back, the job prints and the reason goes.
TEST_F(PrinterAppEndToEnd, JobWaitsWhilePaperIsOutAndPrintsWhenItIsBack) {
    ASSERT_THAT(control(controlSocket_, "paper out"), HasSubstr("ok"));
    const std::string jpeg = folder_ + "/ramp.jpg";
    writeFile(jpeg, rampJpeg(100, 50));
    std::string output;
    ASSERT_EQ(server_->run({"submit", "-d", kPrinter, jpeg}, &output), 0) << output;
    const PrinterState waiting =
        waitForState(server_->port(), [](const PrinterState &s) { return hasReason(s, "media-empty"); });
    EXPECT_TRUE(hasReason(waiting, "media-empty")) << server_->logTail();
    EXPECT_EQ(waiting.state, IPP_PSTATE_PROCESSING);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(printer_->reports().empty());

    ASSERT_THAT(control(controlSocket_, "paper ok"), HasSubstr("ok"));
    EXPECT_FALSE(printer_->waitForPage(1, std::chrono::seconds(15)).empty()) << server_->logTail();
    const PrinterState done = waitForState(server_->port(), [](const PrinterState &s) {
        return s.state == IPP_PSTATE_IDLE && !hasReason(s, "media-empty");
    });
    EXPECT_EQ(done.state, IPP_PSTATE_IDLE);
    EXPECT_FALSE(hasReason(done, "media-empty"));
}

// An idle printer's status: paper near its end, the cover open, and a printer that is
// switched off.
TEST_F(PrinterAppEndToEnd, IdlePrintersStatusShowsInItsStateReasons) {
    struct Case {
        const char *line;
        const char *reason;
    };
    for (const Case &c : {Case{"paper near-end", "media-low"}, Case{"cover open", "cover-open"}}) {
        ASSERT_THAT(control(controlSocket_, c.line), HasSubstr("ok"));
        const PrinterState state =
            waitForState(server_->port(), [&](const PrinterState &s) { return hasReason(s, c.reason); });
        EXPECT_TRUE(hasReason(state, c.reason)) << c.line << "\n" << server_->logTail();
    }
    ASSERT_THAT(control(controlSocket_, "cover close"), HasSubstr("ok"));
    ASSERT_THAT(control(controlSocket_, "paper ok"), HasSubstr("ok"));
    const PrinterState ready = waitForState(
        server_->port(), [](const PrinterState &s) { return !hasReason(s, "media-low") && !hasReason(s, "cover-open"); });
    EXPECT_FALSE(hasReason(ready, "media-low"));
    EXPECT_FALSE(hasReason(ready, "cover-open"));
    printer_->stop();
    const PrinterState off = waitForState(server_->port(), [](const PrinterState &s) { return hasReason(s, "offline"); });
    EXPECT_TRUE(hasReason(off, "offline")) << server_->logTail();
}

// The receipt options reach the printer from the job, and their defaults show on the
// printer's web page.
TEST_F(PrinterAppEndToEnd, JobOptionsReachThePrinterAndShowOnTheWebPage) {
    const std::string jpeg = folder_ + "/ramp.jpg";
    writeFile(jpeg, rampJpeg(100, 50));
    std::string output;
    ASSERT_EQ(server_->run({"submit", "-d", kPrinter, "-o", "cash-drawer-pulse=before-job", "-o", "media-cut=none",
                            jpeg},
                           &output),
              0)
        << output;
    const std::string receipt = printer_->waitForPage(1, std::chrono::seconds(40));
    ASSERT_FALSE(receipt.empty()) << server_->logTail();
    std::ifstream transcript(receipt.substr(0, receipt.size() - 4) + ".txt");
    std::string lines((std::istreambuf_iterator<char>(transcript)), {});
    EXPECT_THAT(lines, HasSubstr("ESC p drawer pulse"));
    EXPECT_THAT(lines, Not(HasSubstr("GS V cut")));
    EXPECT_LT(lines.find("ESC p drawer pulse"), lines.find("raster"));

    // Two copies of a picture, each cut off: two more receipts.
    ASSERT_EQ(server_->run({"submit", "-d", kPrinter, "-o", "copies=2", jpeg}, &output), 0) << output;
    EXPECT_FALSE(printer_->waitForPage(3, std::chrono::seconds(40)).empty()) << server_->logTail();

    std::string page;
    ASSERT_EQ(runCommand("curl -s http://127.0.0.1:" + std::to_string(server_->port()) + "/" + kPrinter + "/printing",
                         &page),
              0);
    EXPECT_THAT(page, HasSubstr("media-cut"));
    EXPECT_THAT(page, HasSubstr("cash-drawer-pulse"));
}

// The web page's "Print Test Page": the test page fills the head's 576 dots, its frame on
// the first and the last.
TEST_F(PrinterAppEndToEnd, TestPageFromTheWebPageSpansTheHead) {
    const std::string page = "http://127.0.0.1:" + std::to_string(server_->port()) + "/" + kPrinter;
    const std::string cookies = quoted(folder_ + "/cookies");
    std::string form;
    ASSERT_EQ(runCommand("curl -s -c " + cookies + " " + quoted(page), &form), 0);
    ASSERT_THAT(form, HasSubstr("value=\"print-test-page\""));
    // The form's session field, which PAPPL checks against the session cookie.
    std::smatch session;
    ASSERT_TRUE(std::regex_search(form, session, std::regex(R"re(name="session" value="([0-9a-f]+)")re"))) << form;
    std::string answer;
    ASSERT_EQ(runCommand("curl -s -b " + cookies + " -d session=" + session[1].str() + " -d action=print-test-page " +
                             quoted(page),
                         &answer),
              0);
    EXPECT_THAT(answer, HasSubstr("Test page printed."));
    const std::string printed = printer_->waitForPage(1, std::chrono::seconds(30));
    ASSERT_FALSE(printed.empty()) << server_->logTail();
    const vp::test::PngImage image = vp::test::readPng(printed);
    const int middle = image.height / 2;
    EXPECT_TRUE(image.black(32, middle) && image.black(32 + 575, middle)) << printed;
    EXPECT_FALSE(image.black(31, middle) || image.black(32 + 576, middle)) << printed;
}

// The web interface in a browser: headless Chromium loads the printer's page and its
// printing defaults, and what it rendered names the printer, its driver and the receipt
// options with their values.
TEST_F(PrinterAppEndToEnd, WebInterfaceRendersInHeadlessChromium) {
    const std::string base = "http://127.0.0.1:" + std::to_string(server_->port());
    const std::string chromium = "chromium --headless=new --no-sandbox --disable-gpu --user-data-dir=" +
                                 quoted(folder_ + "/chromium") + " --dump-dom ";
    std::string home;
    ASSERT_EQ(runCommand(chromium + quoted(base + "/") + " 2>/dev/null", &home), 0) << home;
    EXPECT_THAT(home, HasSubstr(">receipts<"));
    EXPECT_THAT(home, HasSubstr("Vorn MTX-R410, 80 mm roll"));
    std::string defaults;
    ASSERT_EQ(runCommand(chromium + quoted(base + "/" + kPrinter + "/printing") + " 2>/dev/null", &defaults), 0)
        << defaults;
    EXPECT_THAT(defaults, HasSubstr("media-cut"));
    EXPECT_THAT(defaults, HasSubstr("value=\"before-job\""));
    EXPECT_THAT(defaults, HasSubstr("cash-drawer-pulse"));
    EXPECT_THAT(defaults, HasSubstr("203dpi"));
}

}  // namespace
}  // namespace mtxapp::test
