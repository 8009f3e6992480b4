// Planted faults, one per kind of report the fuzz build must stop on: the first byte picks
// the fault, the second is the value that triggers it. The fuzz build's own check that a
// report ends the run with a crash file, instead of a line in a log of a run that passes.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

enum Shade { Black, White };

int invalidEnumLoad(std::uint8_t value) {
    Shade shade;
    std::memcpy(&shade, &value, 1);
    volatile Shade loaded = shade;
    return loaded == White;
}

int signedOverflow(std::uint8_t value) {
    volatile int sum = INT_MAX;
    sum = sum + value;
    return sum > 0;
}

int heapOverflow(std::uint8_t value) {
    auto *bytes = static_cast<unsigned char *>(std::malloc(value));
    if (bytes == nullptr) return 0;
    volatile unsigned char past = bytes[value];
    std::free(bytes);
    return past;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    switch (data[0]) {
    case 'e': invalidEnumLoad(data[1]); break;
    case 'o': signedOverflow(data[1]); break;
    case 'h': heapOverflow(data[1]); break;
    default: break;
    }
    return 0;
}
