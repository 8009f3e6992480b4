// Documents the printer application's tests and benchmark print: a receipt PDF with a
// QR code, and a photo (a grey ramp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mtxapp::test {

// A one-page PDF, 80 x 100 mm, with a QR code of `data` drawn as filled squares, 6 dots
// a module; false when the code cannot be made.
bool writeQrPdf(const std::string &path, const std::string &data);

// A JPEG photo: a grey ramp from black on the left to white on the right.
std::vector<std::uint8_t> rampJpeg(int width, int height);

void writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes);

}  // namespace mtxapp::test
