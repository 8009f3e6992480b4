// What one line of the diagnostic log costs, and the three system calls it makes: the
// check that the held descriptor still is the log file (fstat), the check that the path
// still names it (lstat), and the write. DoLog's time minus the three is the formatting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "ostrel.h"

namespace {

constexpr const char *kLogPath = "/tmp/kvexLog.log";

// A line as long as a command's log line.
const std::string &lineText() {
    static const std::string text(200, 'a');
    return text;
}

void BM_DoLogLine(benchmark::State &state) {
    // Past 1 MiB the log empties itself, every 4,000 lines or so: part of its cost.
    for (auto _ : state) DoLog(lineText().c_str(), static_cast<int>(lineText().size()));
}
BENCHMARK(BM_DoLogLine);

void BM_SystemCall_FstatHeldDescriptor(benchmark::State &state) {
    DoLog("open", 4);
    const int fd = open(kLogPath, O_RDONLY | O_CLOEXEC);
    struct stat st{};
    for (auto _ : state) benchmark::DoNotOptimize(fstat(fd, &st));
    close(fd);
}
BENCHMARK(BM_SystemCall_FstatHeldDescriptor);

void BM_SystemCall_LstatPath(benchmark::State &state) {
    DoLog("open", 4);
    struct stat st{};
    for (auto _ : state) benchmark::DoNotOptimize(lstat(kLogPath, &st));
}
BENCHMARK(BM_SystemCall_LstatPath);

void BM_SystemCall_WriteLine(benchmark::State &state) {
    // Into a file of its own, emptied as the log empties itself: the log file is shared.
    char path[] = "/tmp/ostrel-log-bench-XXXXXX";
    const int fd = mkstemp(path);
    const std::string line = std::string(20, '0') + "[" + lineText() + "]\r\n";
    std::size_t size = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(write(fd, line.data(), line.size()));
        size += line.size();
        if (size > MAXLOGFILESIZE) {
            benchmark::DoNotOptimize(ftruncate(fd, 0));
            benchmark::DoNotOptimize(lseek(fd, 0, SEEK_SET));
            size = 0;
        }
    }
    close(fd);
    unlink(path);
}
BENCHMARK(BM_SystemCall_WriteLine);

}  // namespace

BENCHMARK_MAIN();
