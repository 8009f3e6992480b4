// One input = a byte stream cut into reads: the first byte sets the read size, so that
// commands split across reads are exercised as much as whole ones.
#include <cstddef>
#include <cstdint>
#include <span>

#include "virtual_printer/virtual_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static vp::PrinterOptions options;
    vp::VirtualPrinter printer(options);
    if (size == 0) return 0;
    const std::size_t readSize = 1 + data[0] % 64;
    std::span<const std::uint8_t> stream(data + 1, size - 1);
    for (std::size_t at = 0; at < stream.size(); at += readSize) {
        printer.feed(stream.subspan(at, std::min(readSize, stream.size() - at)));
    }
    printer.endOfInput();
    printer.takePages();
    return 0;
}
