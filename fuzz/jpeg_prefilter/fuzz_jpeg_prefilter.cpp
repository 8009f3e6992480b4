// libFuzzer target for the CUPS driver's JPEG pre-filter: any bytes are either refused
// with a reason or passed on as they came, with at most a JFIF segment after their start
// marker; never a crash, and a picture passed on still starts with an APPn segment.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "jpeg_to_jfif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::vector<std::uint8_t> jpeg(data, data + size);
    if (!mtxfilter::jpegProblem(jpeg).empty()) return 0;
    const std::vector<std::uint8_t> out = mtxfilter::withLeadingAppSegment(jpeg);
    const bool unchanged = out == jpeg;
    const bool jfifInserted = out.size() == jpeg.size() + 18 &&
                              std::equal(jpeg.begin() + 2, jpeg.end(), out.begin() + 20);
    const bool startsWithApp = out.size() >= 4 && out[2] == 0xFF && out[3] >= 0xE0 && out[3] <= 0xEF;
    if (!(unchanged || jfifInserted) || !startsWithApp) std::abort();
    return 0;
}
