/*
 * Picks a decoder from a picture's first bytes and serves memory, either as a byte input or as
 * ready RGBA pixels. openPicture reads the head through ByteInput and passes the same input on to
 * the chosen decoder, which sets the problem itself. The RGBA source skips detection and walks its
 * pixel block by a row counter.
 */
#include "graphics/image_source.h"

#include <cstring>
#include <vector>

namespace ostrel::image {

bool MemoryInput::readAt(std::uint64_t offset, void *into, std::size_t count) {
    // Comparing with what is left avoids the overflow offset + count could have: with size 10 and
    // offset 8, a count of 3 exceeds 2 and fails.
    if (offset > size_ || count > size_ - offset) return false;
    if (count > 0) std::memcpy(into, bytes_ + offset, count);
    return true;
}

std::unique_ptr<RowSource> openPicture(ByteInput &input, int targetWidth, Problem &problem) {
    std::uint8_t head[8] = {};
    // readAt wants exactly the bytes asked for, so a shorter input asks for less; the tests below
    // check headSize.
    const std::size_t headSize = input.size() < sizeof head ? static_cast<std::size_t>(input.size()) : sizeof head;
    if (!input.readAt(0, head, headSize)) {
        problem = Problem::CannotRead;
        return nullptr;
    }
    static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (headSize == 8 && std::memcmp(head, kPngSignature, 8) == 0) return openPng(input, problem);
    if (headSize >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return openJpeg(input, targetWidth, problem);
    if (headSize >= 2 && head[0] == 'B' && head[1] == 'M') return openBmp(input, problem);
    problem = Problem::NotAPicture;
    return nullptr;
}

namespace {

class RgbaSource final : public RowSource {
public:
    RgbaSource(const std::uint8_t *pixels, int width, int height, std::size_t stride) : pixels_(pixels), stride_(stride) {
        width_ = width;
        height_ = height;
    }
    bool nextRow(Luminance *row) override {
        toLuminance(Layout::Rgba, nextRgbaRow(), width_, row);
        return true;
    }
    // Both row calls advance next_, so each row is taken through one or the other; nothing stops
    // at height_, the caller must.
    const std::uint8_t *nextRgbaRow() override { return pixels_ + static_cast<std::size_t>(next_++) * stride_; }
    const char *kind() const override { return "RGBA"; }

private:
    const std::uint8_t *pixels_;
    std::size_t stride_;
    int next_ = 0;
};

}  // namespace

std::unique_ptr<RowSource> rgbaSource(const std::uint8_t *pixels, int width, int height, std::size_t stride) {
    return std::make_unique<RgbaSource>(pixels, width, height, stride);
}

}  // namespace ostrel::image
