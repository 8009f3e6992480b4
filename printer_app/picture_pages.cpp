/*
 * Prints a checked picture as one 8-bit grey page, pulling rows of linear light from its source
 * and pushing grey codes to the receipt output. A scaler is put between them only when the
 * source's size differs from the printed size. Light becomes grey through a table built once, on
 * first use.
 */
#include "picture_pages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "graphics/image_scaler.h"

namespace mtxapp {

namespace image = ostrel::image;

namespace {

constexpr int kRowsBetweenChecks = 64;

// The grey code for each of 4096 steps of light: the code whose linear light lies nearest.
std::array<std::uint8_t, 4096> makeCodeTable() {
    std::array<std::uint8_t, 4096> table{};
    int code = 0;
    for (std::size_t step = 0; step < table.size(); ++step) {
        // The middle of the 16 light values that share a step: step 1 covers 16 to 31 and is
        // judged at 24.
        const auto light = static_cast<long>(step * 16 + 8);
        // Light grows with each step, so the search goes on from the last code instead of starting
        // again at 0. A tie takes the higher code.
        while (code < 255 && std::abs(image::linearFromSrgb(static_cast<std::uint8_t>(code + 1)) - light) <=
                                 std::abs(image::linearFromSrgb(static_cast<std::uint8_t>(code)) - light)) {
            ++code;
        }
        table[step] = static_cast<std::uint8_t>(code);
    }
    return table;
}

}  // namespace

std::uint8_t greyCodeOf(image::Luminance light) {
    static const std::array<std::uint8_t, 4096> kCodes = makeCodeTable();
    // Pure white and black bypass the table, so its rounding cannot tint them.
    if (light == image::kWhite) return 255;
    if (light == 0) return 0;
    return kCodes[light >> 4];
}

bool printPicturePage(CheckedPicture &picture, ReceiptOutput &output, const KeepGoing &keepGoing) {
    if (!picture.source) return false;
    image::RowSource *rows = picture.source.get();
    std::optional<image::ScaledSource> scaled;
    if (static_cast<unsigned>(rows->width()) != picture.width || static_cast<unsigned>(rows->height()) != picture.height) {
        scaled.emplace(*rows, static_cast<int>(picture.width), static_cast<int>(picture.height));
        rows = &*scaled;
    }
    RasterPage page;
    page.width = picture.width;
    page.height = picture.height;
    page.bitsPerDot = 8;
    if (!output.beginPage(page)) return false;
    std::vector<image::Luminance> light(picture.width);
    std::vector<std::uint8_t> grey(picture.width);
    for (unsigned y = 0; y < picture.height; ++y) {
        // Asked at rows 0, 64, 128 and so on. Stopping here leaves the page begun but not ended.
        if (keepGoing && y % kRowsBetweenChecks == 0 && !keepGoing()) return false;
        if (!rows->nextRow(light.data())) return false;
        std::transform(light.begin(), light.end(), grey.begin(), greyCodeOf);
        if (!output.addRow(grey.data())) return false;
    }
    return output.endPage();
}

}  // namespace mtxapp
