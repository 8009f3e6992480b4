// PNG files of rendered pages: one bit per dot, black on white.
#pragma once

#include <cstdint>
#include <vector>

#include "model/page.h"

namespace vp {

std::vector<std::uint8_t> encodePng(const Bitmap &image);

}  // namespace vp
