/*
 * Turns a picture into printer bytes. plannedSize settles the printed size first; encodePicture
 * then pulls rows, through a ScaledSource when the size changes, dithers them into one reused band
 * buffer and passes each finished band to the sink. The sink must be done with the bytes when it
 * returns, because the next band overwrites them. When a row fails, the band being filled is
 * dropped and the earlier ones stay sent.
 */
#include "graphics/picture_encoder.h"

#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "graphics/image_scaler.h"

namespace ostrel::image {
namespace {

constexpr std::uint8_t kJustify[] = {0x1B, 0x61};
constexpr std::uint8_t kRasterImage[] = {0x1D, 0x76, 0x30, 0x00};
constexpr std::size_t kJustifySize = sizeof kJustify + 1;
constexpr std::size_t kBandHeadSize = sizeof kRasterImage + 4;

}  // namespace

Problem plannedSize(const RowSource &source, const PrintOptions &options, int &width, int &height) {
    long long rows = 0;
    printedSize(source.width(), source.height(), options.widthDots, kPrintAreaDots, width, rows);
    // Checked while the count is still a long long, so that the narrowing to int below cannot
    // overflow.
    if (rows > kMaxPrintedRows) return Problem::TooLarge;
    height = static_cast<int>(rows);
    return Problem::None;
}

EncodeResult encodePicture(RowSource &source, const PrintOptions &options, const ByteSink &sink) {
    EncodeResult result;
    result.problem = plannedSize(source, options, result.width, result.height);
    if (result.problem != Problem::None) return result;
    try {
        std::optional<ScaledSource> scaled;
        RowSource *rows = &source;
        if (result.width != source.width() || result.height != source.height()) {
            scaled.emplace(source, result.width, result.height);
            rows = &*scaled;
        }
        dither::RowDitherer ditherer(result.width, options.method, options.dotGain);
        const std::size_t rowBytes = static_cast<std::size_t>(dither::RowDitherer::packedRowBytes(result.width));
        std::vector<Luminance> luminance(static_cast<std::size_t>(result.width));
        // The first band goes out behind the justification, in the same write.
        std::vector<std::uint8_t> band(kJustifySize + kBandHeadSize + rowBytes * kBandRows);
        band[0] = kJustify[0];
        band[1] = kJustify[1];
        band[2] = static_cast<std::uint8_t>(options.align);

        for (int top = 0; top < result.height; top += kBandRows) {
            const int bandRows = std::min(kBandRows, result.height - top);
            std::uint8_t *head = band.data() + kJustifySize;
            std::copy(std::begin(kRasterImage), std::end(kRasterImage), head);
            // Both counts go low byte first: 576 dots give 72 row bytes (72, 0), and a full band
            // of 256 rows gives 0, 1.
            head[4] = static_cast<std::uint8_t>(rowBytes & 0xFF);
            head[5] = static_cast<std::uint8_t>(rowBytes >> 8);
            head[6] = static_cast<std::uint8_t>(bandRows & 0xFF);
            head[7] = static_cast<std::uint8_t>(bandRows >> 8);
            std::uint8_t *dots = head + kBandHeadSize;
            for (int r = 0; r < bandRows; ++r, dots += rowBytes) {
                // An unscaled source may offer RGBA rows that the ditherer takes directly; a null
                // pointer means the row comes through nextRow as luminance. With scaling this path
                // is closed, since the source's own rows do not match the printed size.
                if (const std::uint8_t *rgba = scaled ? nullptr : source.nextRgbaRow()) {
                    ditherer.ditherRgbaRow(rgba, dots);
                    continue;
                }
                if (!rows->nextRow(luminance.data())) {
                    result.problem = rows->problem();
                    return result;
                }
                ditherer.ditherLuminanceRow(luminance.data(), dots);
            }
            // Only the first band carries the three justification bytes. A picture of 300 rows at
            // 576 dots sends 3 + 8 + 256 * 72 = 18443 bytes, then 8 + 44 * 72 = 3176.
            const std::uint8_t *start = top == 0 ? band.data() : head;
            const auto count = static_cast<std::size_t>(dots - start);
            if (!sink(start, count)) {
                result.sendFailed = true;
                return result;
            }
            ++result.bands;
            result.bytes += count;
        }
    } catch (const std::bad_alloc &) {
        result.problem = Problem::NoMemory;
    }
    return result;
}

}  // namespace ostrel::image
