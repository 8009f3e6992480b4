// 4 KiB of Portuguese UTF-8 text (bench/data/portuguese_4k.txt) to the printer's bytes:
// the SDK's encoder, the whole POS_Output_PrintStringUTF8 call (log lines and a loopback
// send included), and the peer libraries receipt-printer-encoder and escpos-buffer run
// with node on the same text, side by side. The peer is installed into the build tree on demand:
//
//   cmake --build <build> --target bench_peer_install
//
// At the end the run prints how many times faster the SDK is than the peer.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "escpos/utf8_text.h"
#include "fake_printer.h"
#include "ostrel.h"

namespace {

std::string readText() {
    std::ifstream file(OSTREL_BENCH_TEXT, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const std::string &portugueseText() {
    static const std::string text = readText();
    return text;
}

void BM_Ours_EncodeUtf8Text(benchmark::State &state) {
    const std::string &text = portugueseText();
    for (auto _ : state) {
        std::vector<unsigned char> bytes;
        ostrel::escpos::Utf8Encoding encoding = ostrel::escpos::encodeUtf8Text(text, bytes);
        benchmark::DoNotOptimize(encoding);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Ours_EncodeUtf8Text);

// The exported call as an application makes it: three log lines and the send.
void BM_Ours_PrintStringUTF8_Loopback(benchmark::State &state) {
    const std::string &text = portugueseText();
    ostrel::test::FakePrinter printer;
    if (OpenPort(PORT_NET, printer.address().c_str()) != 0) {
        state.SkipWithError("cannot open the loopback printer");
        return;
    }
    for (auto _ : state) {
        if (POS_Output_PrintStringUTF8(text.c_str()) != 0) {
            state.SkipWithError("POS_Output_PrintStringUTF8 failed");
            break;
        }
    }
    ClosePort();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Ours_PrintStringUTF8_Loopback)->UseRealTime();

// Nanoseconds per text of one way of the peer ("auto" or "cp860"), run once per process;
// negative when the peer could not be run.
struct PeerTimes {
    double automatic = -1;
    double fixedTable = -1;
    double escposBuffer = -1;
    std::string problem;
};

double numberAfter(const std::string &json, const std::string &key) {
    const std::size_t at = json.find(key);
    if (at == std::string::npos) return -1;
    return std::strtod(json.c_str() + at + key.size(), nullptr);
}

PeerTimes runPeer() {
    PeerTimes times;
    struct stat info {};
    const std::string module = std::string(OSTREL_PEER_DIR) + "/node_modules/@point-of-sale/receipt-printer-encoder";
    const std::string second = std::string(OSTREL_PEER_DIR) + "/node_modules/escpos-buffer";
    if (stat(module.c_str(), &info) != 0 || stat(second.c_str(), &info) != 0) {
        times.problem = "peer not installed: cmake --build <build> --target bench_peer_install";
        return times;
    }
    const std::string command = std::string("node '") + OSTREL_PEER_SCRIPT + "' '" + OSTREL_PEER_DIR + "' '" +
                                OSTREL_BENCH_TEXT + "' 2 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        times.problem = "cannot start node";
        return times;
    }
    std::string out;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) out += chunk;
    const int status = pclose(pipe);
    const std::size_t cp860 = out.find("\"cp860\"");
    const std::size_t escposBuffer = out.find("\"escposBuffer\"");
    if (status != 0 || cp860 == std::string::npos || escposBuffer == std::string::npos) {
        times.problem = "node failed: " + out;
        return times;
    }
    times.automatic = numberAfter(out.substr(0, cp860), "\"nsPerText\":");
    times.fixedTable = numberAfter(out.substr(cp860, escposBuffer - cp860), "\"nsPerText\":");
    times.escposBuffer = numberAfter(out.substr(escposBuffer), "\"nsPerText\":");
    return times;
}

const PeerTimes &peerTimes() {
    static const PeerTimes times = runPeer();
    return times;
}

void reportPeer(benchmark::State &state, double nsPerText) {
    const PeerTimes &times = peerTimes();
    for (auto _ : state) {
        if (nsPerText < 0) {
            state.SkipWithError(times.problem.c_str());
            break;
        }
        state.SetIterationTime(nsPerText / 1e9);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(portugueseText().size()));
}

// The peer choosing code pages by itself: the same job as ours.
void BM_Peer_ReceiptPrinterEncoder_AutoCodepage(benchmark::State &state) {
    reportPeer(state, peerTimes().automatic);
}
BENCHMARK(BM_Peer_ReceiptPrinterEncoder_AutoCodepage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// The peer held to PC860 by its caller: less work than ours, shown for comparison.
void BM_Peer_ReceiptPrinterEncoder_FixedCp860(benchmark::State &state) {
    reportPeer(state, peerTimes().fixedTable);
}
BENCHMARK(BM_Peer_ReceiptPrinterEncoder_FixedCp860)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// The second peer library, which picks its code page from the printer model.
void BM_Peer_EscposBuffer(benchmark::State &state) { reportPeer(state, peerTimes().escposBuffer); }
BENCHMARK(BM_Peer_EscposBuffer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// Keeps the time per text of every benchmark, for the ratios printed at the end: the
// mean over the repetitions when there are several, else the one run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type == Run::RT_Aggregate && !mean) continue;
            const std::string &name = run.run_name.function_name;
            if (!mean && means_.count(name) != 0) continue;
            if (mean) means_.insert(name);
            secondsPerText[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    std::map<std::string, double> secondsPerText;

private:
    std::set<std::string> means_;
};

void printRatio(const std::map<std::string, double> &times, const std::string &peer, const std::string &ours) {
    const auto p = times.find(peer);
    const auto o = times.find(ours);
    if (p == times.end() || o == times.end() || o->second <= 0) return;
    std::printf("%-44s / %-34s = %10.1fx\n", peer.c_str(), ours.c_str(), p->second / o->second);
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (portugueseText().size() != 4096) {
        std::fprintf(stderr, "%s is not the 4 KiB text\n", OSTREL_BENCH_TEXT);
        return 1;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nTimes faster than the peer (peer time / our time, same 4 KiB Portuguese text):\n");
    for (const char *peer : {"BM_Peer_ReceiptPrinterEncoder_AutoCodepage", "BM_Peer_ReceiptPrinterEncoder_FixedCp860",
                             "BM_Peer_EscposBuffer"}) {
        for (const char *ours : {"BM_Ours_EncodeUtf8Text", "BM_Ours_PrintStringUTF8_Loopback"}) {
            printRatio(reporter.secondsPerText, peer, ours);
        }
    }
    return 0;
}
