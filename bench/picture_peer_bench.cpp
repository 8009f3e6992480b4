// The picture path against the peer encoder library that applications use from Node:
// the same 576 x 4000 RGBA picture, Floyd-Steinberg, from pixels to the printer's bytes
// (raster images on both sides). BM_PictureVersusPeer reports both times and their
// ratio; the peer runs in Debian's node from the build tree's bench/peer (installed by
// the bench_peer_install target) and is skipped, saying why, when it is not there.
// BM_PictureDotQuality reports, for the same picture, how far the printed dots of each
// side are from it (see dot_quality.h).
// BM_Png576x60000_ExtraResidentMemory prints a tall PNG from a file and reports how much
// resident memory the print added at its peak.
#include <malloc.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include "dot_quality.h"
#include "graphics/image_source.h"
#include "graphics/luminance.h"
#include "graphics/picture_encoder.h"

namespace {

namespace image = ostrel::image;

constexpr int kWidth = 576;
constexpr int kHeight = 4000;

// The same formula as bench/peer/picture_encoder.mjs.
const std::vector<std::uint8_t> &benchmarkPicture() {
    static const std::vector<std::uint8_t> pixels = [] {
        std::vector<std::uint8_t> p(static_cast<std::size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t *px = p.data() + (static_cast<std::size_t>(y) * kWidth + x) * 4;
                px[0] = static_cast<std::uint8_t>(static_cast<int>(x * 255.0 / (kWidth - 1)) & 0xFF);
                px[1] = static_cast<std::uint8_t>((y * 7 + x) & 0xFF);
                px[2] = static_cast<std::uint8_t>(((x ^ y) * 3) & 0xFF);
                px[3] = 255;
            }
        }
        return p;
    }();
    return pixels;
}

// Pixels to printer bytes, as POS_Output_PrintImageRGBA makes them, into memory.
std::size_t encodeBenchmarkPicture(std::vector<std::uint8_t> &out) {
    out.clear();
    auto source = image::rgbaSource(benchmarkPicture().data(), kWidth, kHeight, kWidth * 4);
    image::PrintOptions options;
    const image::EncodeResult result = image::encodePicture(*source, options, [&](const std::uint8_t *b, std::size_t n) {
        out.insert(out.end(), b, b + n);
        return true;
    });
    return result.problem == image::Problem::None ? out.size() : 0;
}

void BM_OstrelPictureRGBA576x4000FloydSteinberg(benchmark::State &state) {
    std::vector<std::uint8_t> out;
    out.reserve(300000);
    for (auto _ : state) {
        if (encodeBenchmarkPicture(out) == 0) state.SkipWithError("the picture was not encoded");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    state.counters["pixels_per_second"] =
        benchmark::Counter(static_cast<double>(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OstrelPictureRGBA576x4000FloydSteinberg)->Unit(benchmark::kMillisecond);

struct PeerTimes {
    double wallNs = -1;
    double cpuNs = -1;
};

double jsonNumber(const char *line, const char *key) {
    const char *field = std::strstr(line, key);
    return field == nullptr ? -1 : std::strtod(field + std::strlen(key), nullptr);
}

// Runs the peer's script; its times per picture, or negative ones with `why`. With
// `bytesFile`, the script also writes one encoding's bytes there.
PeerTimes peerTimes(int runs, std::string &why, const std::string &bytesFile = {}) {
    PeerTimes times;
    const std::string script = std::string(OSTREL_PEER_DIR) + "/picture_encoder.mjs";
    if (access((std::string(OSTREL_PEER_DIR) + "/node_modules/@point-of-sale/receipt-printer-encoder").c_str(), R_OK) != 0) {
        why = "the peer is not installed: cmake --build BUILD --target bench_peer_install (needs npm and the npm registry)";
        return times;
    }
    const std::string command =
        std::string(OSTREL_NODE) + " " + script + " " + std::to_string(runs) + " " + bytesFile;
    std::FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        why = "cannot start node";
        return times;
    }
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    if (status != 0 || !read) {
        why = "the peer's script failed";
        return times;
    }
    times.wallNs = jsonNumber(line, "\"nsPerPicture\":");
    times.cpuNs = jsonNumber(line, "\"cpuNsPerPicture\":");
    if (times.wallNs < 0 || times.cpuNs < 0) why = "the peer's script gave no times";
    return times;
}

double processCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

void BM_PictureVersusPeer(benchmark::State &state) {
    std::vector<std::uint8_t> out;
    out.reserve(300000);
    for (auto _ : state) {
        constexpr int kRuns = 10;
        encodeBenchmarkPicture(out);  // warm-up
        const double cpuStart = processCpuNs();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRuns; ++i) encodeBenchmarkPicture(out);
        const double ours =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kRuns;
        const double oursCpu = (processCpuNs() - cpuStart) / kRuns;
        std::string why;
        const PeerTimes peer = peerTimes(5, why);
        if (peer.wallNs < 0 || peer.cpuNs < 0) {
            state.SkipWithError(why.c_str());
            break;
        }
        // Both as wall-clock time and as processor time: on a loaded machine the
        // processor time is the fairer of the two.
        state.counters["ostrel_ms"] = ours / 1e6;
        state.counters["peer_ms"] = peer.wallNs / 1e6;
        state.counters["peer_over_ostrel"] = peer.wallNs / ours;
        state.counters["ostrel_cpu_ms"] = oursCpu / 1e6;
        state.counters["peer_cpu_ms"] = peer.cpuNs / 1e6;
        state.counters["peer_over_ostrel_cpu"] = peer.cpuNs / oursCpu;
    }
}
BENCHMARK(BM_PictureVersusPeer)->Iterations(1)->Unit(benchmark::kMillisecond);

std::vector<std::uint8_t> readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The error of each side's dots against the picture's own luminance, the SDK's dot gain
// (10 %) in the model for both.
void BM_PictureDotQuality(benchmark::State &state) {
    for (auto _ : state) {
        std::vector<std::uint8_t> ours;
        encodeBenchmarkPicture(ours);
        char path[] = "/tmp/ostrel-peer-dots-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) {
            state.SkipWithError("cannot make a file for the peer's bytes");
            break;
        }
        close(fd);
        std::string why;
        const PeerTimes peer = peerTimes(1, why, path);
        const std::vector<std::uint8_t> theirs = readBytes(path);
        unlink(path);
        if (peer.wallNs < 0 || theirs.empty()) {
            state.SkipWithError(why.empty() ? "the peer wrote no bytes" : why.c_str());
            break;
        }
        std::vector<image::Luminance> row(kWidth);
        std::vector<float> luminance(static_cast<std::size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t *pixels = benchmarkPicture().data() + static_cast<std::size_t>(y) * kWidth * 4;
            image::toLuminance(image::Layout::Rgba, pixels, kWidth, row.data());
            for (int x = 0; x < kWidth; ++x) {
                luminance[static_cast<std::size_t>(y) * kWidth + x] = static_cast<float>(row[x]) / image::kWhite;
            }
        }
        const int gain = ostrel::dither::kDefaultDotGain;
        namespace quality = ostrel::bench;
        const quality::DotError ourError = quality::dotError(quality::rasterDots(ours), luminance, kWidth, kHeight, gain);
        const quality::DotError peerError =
            quality::dotError(quality::rasterDots(theirs), luminance, kWidth, kHeight, gain);
        state.counters["ostrel_mae_linear_pct"] = ourError.linearPercent;
        state.counters["peer_mae_linear_pct"] = peerError.linearPercent;
        state.counters["ostrel_mae_srgb_pct"] = ourError.srgbPercent;
        state.counters["peer_mae_srgb_pct"] = peerError.srgbPercent;
    }
}
BENCHMARK(BM_PictureDotQuality)->Iterations(1)->Unit(benchmark::kMillisecond);

long statusKiB(const char *field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    }
    return -1;
}

// A 576 x 60000 grey PNG written row by row, so that making it costs little memory.
std::string writeTallPng() {
    char path[] = "/tmp/ostrel-picture-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    std::FILE *file = fdopen(fd, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, 576, 60000, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row(576 * 3);
    for (int y = 0; y < 60000; ++y) {
        for (int x = 0; x < 576; ++x) {
            row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(x + y);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(y / 64);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(x ^ y);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path;
}

void BM_Png576x60000_ExtraResidentMemory(benchmark::State &state) {
    const std::string path = writeTallPng();
    if (path.empty()) {
        state.SkipWithError("cannot write the PNG");
        return;
    }
    double extraMiB = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Hands freed heap back first, so that the print cannot hide in memory that writing
        // the PNG left resident; then resets the peak resident size to the current one.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKiB("VmRSS:");
        auto file = image::FileInput::open(path.c_str());
        image::Problem problem = image::Problem::None;
        auto source = file ? image::openPicture(*file, 0, problem) : nullptr;
        if (!source) {
            state.SkipWithError("the PNG did not open");
            break;
        }
        bytes = 0;
        const image::EncodeResult result = image::encodePicture(*source, {}, [&](const std::uint8_t *, std::size_t n) {
            bytes += n;
            return true;
        });
        if (result.problem != image::Problem::None) state.SkipWithError("the PNG did not print");
        extraMiB = static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
    }
    unlink(path.c_str());
    state.counters["extra_resident_MiB"] = extraMiB;
    state.counters["printer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Png576x60000_ExtraResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
