// Documents a hostile or broken client sends: pictures that declare sizes they do not
// hold, files cut short, raster streams that declare more rows than any roll.
#pragma once

#include <cstdint>
#include <vector>

namespace mtxapp::test {

// The PNG signature and an IHDR chunk of `width` x `height` 8-bit grey, and nothing more.
std::vector<std::uint8_t> headerOnlyPng(std::uint32_t width, std::uint32_t height);

// `bytes` without their second half.
std::vector<std::uint8_t> firstHalf(const std::vector<std::uint8_t> &bytes);

// A PWG raster stream of one 576-dot 8-bit grey page at 203 dpi that declares `rows`
// rows and holds `sentRows` white ones.
std::vector<std::uint8_t> pwgRaster(unsigned rows, unsigned sentRows, unsigned bitsPerPixel = 8);

// A PWG raster stream of one 8-bit grey page at 203 dpi holding `grey` (width x rows).
std::vector<std::uint8_t> pwgRasterOf(const std::vector<std::uint8_t> &grey, unsigned width, unsigned rows);

}  // namespace mtxapp::test
