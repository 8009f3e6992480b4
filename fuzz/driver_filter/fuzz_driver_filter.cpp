// One input = a CUPS raster stream cut into reads: the first byte sets the read size, so
// that headers and rows split across reads are exercised as much as whole ones.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cups_raster_job.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t readSize = 1 + data[0] % 128;
    const std::uint8_t *stream = data + 1;
    const std::size_t length = size - 1;
    std::size_t at = 0;
    const mtxfilter::ByteSource source = [&](unsigned char *bytes, std::size_t count) -> ssize_t {
        const std::size_t n = std::min({count, readSize, length - at});
        std::memcpy(bytes, stream + at, n);
        at += n;
        return static_cast<ssize_t>(n);
    };
    std::size_t written = 0;
    const mtxfilter::ByteSink sink = [&](const unsigned char *bytes, std::size_t count) {
        if (count > 0 && bytes == nullptr) __builtin_trap();
        written += count;
        return true;
    };
    mtxfilter::convertJob(source, sink, 1 + data[0] / 128);
    return 0;
}
