// What the graphics commands must produce for a picture, worked out dot by dot from the
// picture's pixel function rather than from the stored rows.
#pragma once

#include <cstdio>
#include <string>

#include "bmp_writer.h"
#include "fake_printer.h"

namespace ostrel::test {

// The image buffer: rows top first, 1 = white, white up to a multiple of 32 dots and of 8 rows.
Bytes expectedImageBuffer(int width, int height, const PixelFunction &black);
// The raster frame of that image buffer.
Bytes expectedRasterFrame(int width, int height, const PixelFunction &black);
// The download image: rows of whole bytes top first, 1 = black, dots past the width 0.
Bytes expectedDownloadImage(int width, int height, const PixelFunction &black, int number);
// The CPCL graphics command.
Bytes expectedCpclGraphic(const std::string &keyword, int x, int y, int width, int height,
                          const PixelFunction &black);

Bytes bytesOf(const std::string &text);
Bytes concat(std::initializer_list<Bytes> parts);

// Reads the file fully into memory.
Bytes readFile(const std::string &path);

// Frees m_lpBuffer and clears it, for tests that leave a picture behind.
void releasePicture();

}  // namespace ostrel::test
