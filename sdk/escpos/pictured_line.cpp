#include "escpos/pictured_line.h"

#include <algorithm>

#include "device/command.h"
#include "escpos/print_mode.h"
#include "graphics/image_source.h"
#include "graphics/picture_encoder.h"

namespace ostrel::escpos {
namespace {

constexpr int kFontAHeight = 24;
constexpr int kFontBHeight = 17;

// One laid-out row as the image path's row source: ink coverage to light.
class CoverageRows final : public image::RowSource {
public:
    explicit CoverageRows(const text_layout::RowPicture &row) : row_(row) {
        width_ = row.width;
        height_ = row.height;
    }
    bool nextRow(image::Luminance *out) override {
        if (next_ >= row_.height) return fail(image::Problem::Damaged);
        const std::uint8_t *coverage = row_.coverage + static_cast<std::size_t>(next_++) * row_.width;
        // Strokes a little bolder than half coverage makes them: the thin strokes of
        // small text stay whole.
        for (int x = 0; x < row_.width; ++x) {
            const unsigned ink = std::min(255u, coverage[x] * 4u / 3u);
            out[x] = static_cast<image::Luminance>(image::kWhite - ink * 257u);
        }
        return true;
    }
    const char *kind() const override { return "text"; }

private:
    const text_layout::RowPicture &row_;
    int next_ = 0;
};

}  // namespace

PicturedLineResult sendPicturedLine(std::string_view line) {
    PrintMode &mode = printMode();
    const text_layout::CharacterBox box{mode.fontB ? kFontBHeight : kFontAHeight, mode.doubleWidth,
                                        mode.doubleHeight};
    PicturedLineResult result;
    const image::ByteSink send = [&result](const std::uint8_t *bytes, std::size_t count) {
        if (sendBytes(bytes, static_cast<int>(count)) != static_cast<int>(count)) return false;
        result.bytes += count;
        return true;
    };
    // The printer prints a raster image on a line of its own: text an earlier call left
    // on the line is printed first.
    if (mode.lineOpen) {
        const std::uint8_t lineFeed = '\n';
        if (!send(&lineFeed, 1)) {
            result.sendFailed = true;
            return result;
        }
        mode.lineOpen = false;
    }
    image::PrintOptions options;
    options.align = mode.align;
    // Glyph edges are already as sharp as the dots: half coverage or more is ink.
    options.method = dither::Method::Threshold;
    bool stopped = false;
    result.problem = text_layout::layOutLine(
        line, box, image::kPrintAreaDots,
        [&](const text_layout::RowPicture &row) {
            CoverageRows rows(row);
            options.widthDots = row.width;
            const image::EncodeResult encoded = image::encodePicture(rows, options, send);
            ++result.rows;
            return !encoded.sendFailed && encoded.problem == image::Problem::None;
        },
        stopped);
    result.sendFailed = stopped;
    return result;
}

}  // namespace ostrel::escpos
