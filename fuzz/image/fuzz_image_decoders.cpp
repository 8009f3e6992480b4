// Feeds any bytes, from memory, to the image functions' decoders (PNG, JPEG, BMP, picked by
// the first bytes as the file function picks them) and prints what they give through the
// scaler and the ditherer into a sink that keeps nothing. The input's size picks the
// printed width, so that both the unscaled and the averaging path run.
#include <cstddef>
#include <cstdint>

#include "graphics/image_source.h"
#include "graphics/picture_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    namespace image = ostrel::image;
    image::MemoryInput input(data, size);
    image::PrintOptions options;
    options.widthDots = size % 3 == 0 ? 0 : static_cast<int>(size % 7) * 80 + 16;
    options.method = static_cast<ostrel::dither::Method>(size % ostrel::dither::kMethodCount);
    image::Problem problem = image::Problem::None;
    auto source = image::openPicture(input, options.widthDots, problem);
    if (!source) return 0;
    image::encodePicture(*source, options, [](const std::uint8_t *, std::size_t) { return true; });
    return 0;
}
