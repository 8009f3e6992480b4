// The time from `lp` to the last byte at the printer, for the same receipt PDF through the
// two ways a Linux till prints to the MTX-R410, in one run on a cupsd of the bench's own:
// - printer_app: a driverless queue (lpadmin -m everywhere) to the printer application,
//   which prints to the virtual printer over socket://;
// - cups_driver: a queue with the CUPS driver (its PPD and filter) to the virtual printer
//   over socket:// directly.
// The last byte of a receipt is its cut: the virtual printer reports the receipt then.
// Needs root (cupsd runs its filters as lp; the printer application gets a mount namespace
// of its own); skips with the reason otherwise.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app_server.h"
#include "cups_daemon.h"
#include "printer_host.h"
#include "test_documents.h"

namespace {

namespace fs = std::filesystem;

const std::string kFolder = (fs::temp_directory_path() / ("printer-app-bench-" + std::to_string(::getpid()))).string();

class Setup {
public:
    Setup() {
        fs::create_directories(kFolder);
        if (::geteuid() != 0) {
            failure_ = "not root";
            return;
        }
        cups_ = std::make_unique<mtxfilter::test::CupsDaemon>(kFolder + "/cups");
        if (!cups_->failure().empty()) {
            failure_ = cups_->failure();
            return;
        }
        ::setenv("CUPS_SERVER", cups_->server().c_str(), 1);
        fs::copy_file(MTX_FILTER, cups_->filterFolder() + "/rastertomtxr410", fs::copy_options::overwrite_existing);
        app_ = std::make_unique<mtxapp::test::AppServer>(kFolder + "/app");
        if (!app_->failure().empty()) {
            failure_ = app_->failure();
            return;
        }
        const std::string device = "socket://" + printer_.address() + ":9100";
        std::string output;
        if (app_->run({"add", "-d", "receipts", "-m", "mtx-r410_80mm", "-v", device}, &output) != 0 ||
            mtxapp::test::runCommand("lpadmin -p printer_app -E -v " +
                                         mtxapp::test::quoted(app_->printerUri("receipts")) + " -m everywhere",
                                     &output) != 0 ||
            mtxapp::test::runCommand("lpadmin -p cups_driver -E -v " + mtxapp::test::quoted(device + "/?snmp=false") +
                                         " -P " + mtxapp::test::quoted(MTX_PPD),
                                     &output) != 0) {
            failure_ = "the queues cannot be added: " + output;
            return;
        }
        receipt_ = kFolder + "/receipt.pdf";
        if (!mtxapp::test::writeQrPdf(receipt_, "MTX-R410 receipt 0001")) failure_ = "no receipt PDF";
    }
    ~Setup() {
        app_.reset();
        cups_.reset();
        std::error_code ignored;
        fs::remove_all(kFolder, ignored);
    }

    const std::string &failure() const { return failure_; }
    const std::string &receipt() const { return receipt_; }
    vp::test::PrinterHost &printer() { return printer_; }

private:
    vp::test::PrinterHost printer_;
    std::unique_ptr<mtxfilter::test::CupsDaemon> cups_;
    std::unique_ptr<mtxapp::test::AppServer> app_;
    std::string receipt_;
    std::string failure_;
};

Setup &setup() {
    static Setup instance;
    return instance;
}

std::size_t gReceipts = 0;

void BM_LpToLastByte(benchmark::State &state, const std::string &queue) {
    Setup &bench = setup();
    if (!bench.failure().empty()) {
        state.SkipWithError(bench.failure().c_str());
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string output;
        if (mtxapp::test::runCommand("lp -d " + queue + " " + mtxapp::test::quoted(bench.receipt()), &output) != 0) {
            state.SkipWithError(("lp: " + output).c_str());
            return;
        }
        if (bench.printer().waitForPage(++gReceipts, std::chrono::seconds(60)).empty()) {
            state.SkipWithError("the receipt did not reach the printer");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

const bool kRegistered = [] {
    for (const char *queue : {"printer_app", "cups_driver"}) {
        benchmark::RegisterBenchmark((std::string("BM_LpToLastByte/") + queue).c_str(), BM_LpToLastByte,
                                     std::string(queue))
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
