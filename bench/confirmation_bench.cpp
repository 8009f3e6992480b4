// What the printed confirmation costs: a 150 mm receipt (40 text lines) printed over TCP
// to the virtual printer at 200 mm/s, from the print call to POS_Status_WaitPrinted's 0.
// overhead_ms is that time minus the paper time (goal: under 50 ms), overhead_share the
// same over the paper time (goal: under 0.067, 50 ms of 750 ms); wait_cpu_ms is the
// processor time the calling thread spent in the wait, and wait_cpu_share that time over
// the wait's length (a wait that spins would be near 1).
#include <sys/resource.h>

#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "ostrel.h"
#include "printer_host.h"

namespace {

constexpr int kPaperSpeed = 200;
constexpr int kLines = 40;
constexpr int kDotsPerLine = 30;
constexpr double kPaperSeconds = kLines * kDotsPerLine / 8.0 / kPaperSpeed;  // 0.75 s

double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void ConfirmedReceipt(benchmark::State &state) {
    vp::ServerOptions options;
    options.paperSpeed = kPaperSpeed;
    vp::test::PrinterHost host(options);
    if (OpenPort(PORT_NET, host.address().c_str()) != 0) {
        state.SkipWithError("cannot reach the virtual printer");
        return;
    }
    std::string receipt;
    for (int i = 0; i < kLines; ++i) receipt += "Item " + std::to_string(i) + "                       1,00\n";
    double overhead = 0;
    double waitCpu = 0;
    double waitWall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        POS_Output_PrintData(reinterpret_cast<const unsigned char *>(receipt.data()), static_cast<int>(receipt.size()));
        const auto waitStart = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        if (POS_Status_WaitPrinted(10000) != 0) {
            state.SkipWithError("no confirmation");
            break;
        }
        const double cpuEnd = threadCpuSeconds();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        overhead += seconds - kPaperSeconds;
        waitCpu += cpuEnd - cpuStart;
        waitWall += std::chrono::duration<double>(end - waitStart).count();
    }
    ClosePort();
    const double n = static_cast<double>(state.iterations());
    state.counters["overhead_ms"] = 1000 * overhead / n;
    state.counters["overhead_share"] = overhead / n / kPaperSeconds;
    state.counters["wait_cpu_ms"] = 1000 * waitCpu / n;
    state.counters["wait_cpu_share"] = waitCpu / waitWall;
}
BENCHMARK(ConfirmedReceipt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
