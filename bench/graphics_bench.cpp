// The raster path of a full-width receipt picture (load a file, build the raster frame)
// against a plain copy of the same bytes; and the CPCL graphics command of a full-width
// label picture, whose always-on log writes one line per byte it sends. Rates are taken
// over wall-clock time: the file and log work happens in the kernel as much as here.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bmp_writer.h"
#include "fake_printer.h"
#include "ostrel.h"

namespace {

using ostrel::test::oneBitBmp;
using ostrel::test::scattered;

// A BMP file that lives as long as the benchmark.
class PictureFile {
public:
    PictureFile(int width, int height) : path_(makePath()) {
        file_ = oneBitBmp(width, height, scattered);
        file_.writeTo(path_);
    }
    ~PictureFile() { unlink(path_.c_str()); }
    const std::string &path() const { return path_; }
    std::size_t rowBytes() const { return file_.rows.size(); }

private:
    static std::string makePath() {
        char path[] = "/tmp/ostrel-graphics-bench-XXXXXX";
        int fd = mkstemp(path);
        if (fd >= 0) close(fd);
        return path;
    }
    std::string path_;
    ostrel::test::BmpFile file_;
};

void BM_InitBmpFileAndMakeCmdBuffer_576x4000(benchmark::State &state) {
    PictureFile picture(576, 4000);
    for (auto _ : state) {
        if (InitBmpFile(picture.path().c_str()) != 0) {
            state.SkipWithError("InitBmpFile failed");
            break;
        }
        unsigned char *frame = nullptr;
        const int length = MakeCmdBuffer(&frame);
        benchmark::DoNotOptimize(frame);
        if (length <= 0) {
            state.SkipWithError("MakeCmdBuffer failed");
            break;
        }
        std::free(frame);
        std::free(m_lpBuffer);
        m_lpBuffer = nullptr;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(picture.rowBytes()));
}
BENCHMARK(BM_InitBmpFileAndMakeCmdBuffer_576x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Memcpy_576x4000Rows(benchmark::State &state) {
    const std::size_t size = static_cast<std::size_t>(576 / 8) * 4000;
    std::vector<unsigned char> source(size, 0x5A);
    std::vector<unsigned char> target(size);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), size);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_Memcpy_576x4000Rows)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CpclPrintBmp_576x800WithPerByteLog(benchmark::State &state) {
    PictureFile picture(576, 800);
    ostrel::test::FakePrinter printer;
    if (OpenPort(PORT_NET, printer.address().c_str()) != 0) {
        state.SkipWithError("cannot reach the loopback printer");
        return;
    }
    for (auto _ : state) {
        if (CPCL_PrintBMP(0, 0, 0, picture.path().c_str()) != 0) {
            state.SkipWithError("CPCL_PrintBMP failed");
            break;
        }
    }
    ClosePort();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(picture.rowBytes()));
}
BENCHMARK(BM_CpclPrintBmp_576x800WithPerByteLog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
