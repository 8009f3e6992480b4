// PNG pictures through libpng: any bit depth, palette, grey, alpha. Non-interlaced
// pictures are decoded row by row; an interlaced one can only be put together whole.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "graphics/image_source.h"

namespace ostrel::image {
namespace {

// A chunk's length field never exceeds 2^31 - 1.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
// Ancillary chunks (text, profiles) are never needed; this caps what one may allocate.
constexpr png_alloc_size_t kMaxChunkAllocation = 8u << 20;

std::uint32_t bigEndian32(const std::uint8_t *b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// Walks the chunks up to IEND without decoding: a file cut short is found before any row
// is printed.
Problem checkChunks(ByteInput &input) {
    std::uint64_t offset = 8;
    for (;;) {
        std::uint8_t head[8];
        if (!input.readAt(offset, head, sizeof head)) return Problem::Damaged;
        const std::uint32_t length = bigEndian32(head);
        if (length > kMaxChunkLength) return Problem::Damaged;
        if (std::memcmp(head + 4, "IEND", 4) == 0) return Problem::None;
        offset += 12u + std::uint64_t{length};
        if (offset > input.size()) return Problem::Damaged;
    }
}

class PngSource final : public RowSource {
public:
    explicit PngSource(ByteInput &input) : input_(input) {}
    ~PngSource() override { png_destroy_read_struct(&png_, &info_, nullptr); }

    Problem start();
    bool nextRow(Luminance *row) override;
    const char *kind() const override { return "PNG"; }

private:
    static void readBytes(png_structp png, png_bytep into, png_size_t count) {
        auto *self = static_cast<PngSource *>(png_get_io_ptr(png));
        if (!self->input_.readAt(self->offset_, into, count)) png_error(png, "file cut short");
        self->offset_ += count;
    }
    static void onError(png_structp png, png_const_charp) {
        longjmp(png_jmpbuf(png), 1);
    }
    static void onWarning(png_structp, png_const_charp) {}
    bool readInterlaced();

    ByteInput &input_;
    std::uint64_t offset_ = 0;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    Layout layout_ = Layout::Grey;
    std::size_t rowBytes_ = 0;
    bool interlaced_ = false;
    std::vector<std::uint8_t> row_;    // one decoded row, or the whole interlaced picture
    int next_ = 0;
};

Problem PngSource::start() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
    if (png_ == nullptr) return Problem::NoMemory;
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) return Problem::NoMemory;
    png_set_read_fn(png_, this, readBytes);
    // The width is checked below, so that a wide picture is too large rather than damaged.
    png_set_user_limits(png_, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(png_, kMaxChunkAllocation);
    // The CRCs are checked: a corrupt chunk is a damaged picture, not a strange one.
    png_set_crc_action(png_, PNG_CRC_DEFAULT, PNG_CRC_DEFAULT);
    if (setjmp(png_jmpbuf(png_))) return Problem::Damaged;
    png_read_info(png_, info_);
    if (png_get_image_width(png_, info_) > static_cast<png_uint_32>(kMaxSourceWidth)) return Problem::TooLarge;
    png_set_expand(png_);        // palette to RGB, low depths to 8 bits, tRNS to alpha
    png_set_strip_16(png_);
    interlaced_ = png_set_interlace_handling(png_) > 1;
    png_read_update_info(png_, info_);
    switch (png_get_color_type(png_, info_)) {
        case PNG_COLOR_TYPE_GRAY: layout_ = Layout::Grey; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: layout_ = Layout::GreyAlpha; break;
        case PNG_COLOR_TYPE_RGB: layout_ = Layout::Rgb; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: layout_ = Layout::Rgba; break;
        default: return Problem::NotAPicture;
    }
    width_ = static_cast<int>(png_get_image_width(png_, info_));
    height_ = static_cast<int>(png_get_image_height(png_, info_));
    rowBytes_ = png_get_rowbytes(png_, info_);
    if (interlaced_) {
        if (rowBytes_ * static_cast<std::size_t>(height_) > kWholeDecodeLimit) return Problem::TooLarge;
        row_.resize(rowBytes_ * static_cast<std::size_t>(height_));
    } else {
        row_.resize(rowBytes_);
    }
    return Problem::None;
}

bool PngSource::readInterlaced() {
    std::vector<png_bytep> rows(static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) rows[static_cast<std::size_t>(y)] = row_.data() + static_cast<std::size_t>(y) * rowBytes_;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_image(png_, rows.data());
    return true;
}

bool PngSource::nextRow(Luminance *row) {
    const std::uint8_t *pixels = nullptr;
    if (interlaced_) {
        if (next_ == 0 && !readInterlaced()) return fail(Problem::Damaged);
        pixels = row_.data() + static_cast<std::size_t>(next_) * rowBytes_;
    } else {
        if (setjmp(png_jmpbuf(png_))) return fail(Problem::Damaged);
        png_read_row(png_, row_.data(), nullptr);
        pixels = row_.data();
    }
    toLuminance(layout_, pixels, width_, row);
    ++next_;
    return true;
}

}  // namespace

std::unique_ptr<RowSource> openPng(ByteInput &input, Problem &problem) {
    problem = checkChunks(input);
    if (problem != Problem::None) return nullptr;
    auto source = std::make_unique<PngSource>(input);
    problem = source->start();
    if (problem != Problem::None) return nullptr;
    return source;
}

}  // namespace ostrel::image
