// A line that the character tables do not hold, sent as raster pictures of its rows
// (private to the SDK).
#pragma once

#include <cstddef>
#include <string_view>

#include "text_layout/line_picture.h"

namespace ostrel::escpos {

struct PicturedLineResult {
    text_layout::LayoutProblem problem = text_layout::LayoutProblem::None;
    bool sendFailed = false;
    int rows = 0;
    std::size_t bytes = 0;
};

// Lays out `line` (NFC, without its line feed) at the character size and alignment in
// force and sends its rows as raster bit images through writeData.
PicturedLineResult sendPicturedLine(std::string_view line);

}  // namespace ostrel::escpos
