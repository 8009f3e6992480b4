// How fast the virtual printer decodes and renders what it receives: a typical receipt
// (text, a barcode, a QR code, a cut) and a receipt that is one full-width raster picture.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "virtual_printer/virtual_printer.h"

namespace {

using vp::Bytes;

void append(Bytes &out, std::initializer_list<int> bytes) {
    for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}

void append(Bytes &out, const std::string &text) { out.insert(out.end(), text.begin(), text.end()); }

Bytes textReceipt() {
    Bytes r;
    append(r, {0x1B, 0x40, 0x1B, 0x61, 0x01, 0x1B, 0x21, 0x38});
    append(r, "MTX-R410 CAFE\n");
    append(r, {0x1B, 0x21, 0x00, 0x1B, 0x61, 0x00});
    for (int line = 0; line < 20; ++line) append(r, "Item " + std::to_string(line) + "                  1,00\n");
    append(r, {0x1D, 0x68, 0x50, 0x1D, 0x48, 0x02, 0x1D, 0x6B, 0x45, 0x0B});
    append(r, "R410-000123");
    const std::string qr = "https://example.com/r/000123";
    append(r, {0x1D, 0x5A, 0x02, 0x1B, 0x5A, 0x00, 'M', 0x04, static_cast<int>(qr.size()), 0x00});
    append(r, qr);
    append(r, {0x1B, 0x64, 0x03, 0x1D, 0x56, 0x01});
    return r;
}

// GS v 0: a 576 x 800 dot picture of vertical stripes, then a cut.
Bytes rasterReceipt() {
    constexpr int widthBytes = 72;
    constexpr int height = 800;
    Bytes r;
    append(r, {0x1D, 0x76, 0x30, 0x00, widthBytes, 0x00, height & 0xFF, height >> 8});
    for (int i = 0; i < widthBytes * height; ++i) r.push_back(0xF0);
    append(r, {0x1D, 0x56, 0x01});
    return r;
}

void printReceipt(benchmark::State &state, const Bytes &receipt) {
    vp::VirtualPrinter printer;
    for (auto _ : state) {
        printer.feed(receipt);
        auto pages = printer.takePages();
        if (pages.size() != 1) state.SkipWithError("the receipt did not come out as one page");
        benchmark::DoNotOptimize(pages);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(receipt.size()));
    state.SetItemsProcessed(state.iterations());
}

void BM_TextReceipt(benchmark::State &state) { printReceipt(state, textReceipt()); }
void BM_RasterReceipt(benchmark::State &state) { printReceipt(state, rasterReceipt()); }

BENCHMARK(BM_TextReceipt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterReceipt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
