// BMP pictures of every depth the format allows: 1, 2, 4 and 8 bits through the colour
// table, 16 and 32 bits with default or explicit channel masks (alpha included), 24 bits,
// and 4- and 8-bit run-length compression; the OS/2 and Windows headers from 12 to 124
// bytes. Uncompressed rows are read where they lie, bottom-up or top-down; a run-length
// picture is expanded whole first. Headers decoded as the legacy 1-bit reader does.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "graphics/bmp_header.h"
#include "graphics/image_source.h"

namespace ostrel::image {
namespace {

// Values of the header's compression field that start() accepts; any other value ends as
// NotAPicture.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;
// The smallest header has 16-bit dimensions, three-byte palette entries and no compression or
// colour count field.
constexpr int kCoreHeaderSize = 12;

// Each byte is widened to 32 unsigned bits before its shift, since a top byte of 128 or more
// shifted by 24 would not fit a signed int. Building the value from bytes also makes it
// independent of the host's byte order and alignment.
std::uint32_t le32(const std::uint8_t *b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

// One channel described by a mask: its shift and the largest value it holds.
struct Channel {
    // A max of 0 marks a channel the picture does not have.
    int shift = 0;
    std::uint32_t max = 0;
    // An empty mask must return early, because the loop below would never meet a set bit. For
    // 0x03E0 the loop shifts five times, giving shift 5 and max 31.
    explicit Channel(std::uint32_t mask = 0) {
        if (mask == 0) return;
        while ((mask & 1u) == 0) {
            mask >>= 1;
            ++shift;
        }
        max = mask;
    }
    // Scales the channel to 0..255, rounding to nearest: the value 16 of a 5-bit channel gives
    // (4080 + 15) / 31 = 132. The product is taken in 64 bits because a wide mask times 255 would
    // overflow 32.
    std::uint8_t of(std::uint32_t pixel, std::uint8_t absent) const {
        if (max == 0) return absent;
        return static_cast<std::uint8_t>((std::uint64_t{(pixel >> shift) & max} * 255u + max / 2) / max);
    }
};

// Call start() once, and nextRow() only after it has returned None. Rows then come top first by
// one of two paths: from indices_ when a run-length picture was expanded, otherwise by reading
// each stored row from the input. The input is held by reference and must outlive the object.
class BmpSource final : public RowSource {
public:
    explicit BmpSource(ByteInput &input) : input_(input) {}
    Problem start();
    bool nextRow(Luminance *row) override;
    const char *kind() const override { return "BMP"; }

private:
    Problem readPalette(std::uint64_t at, int entrySize, std::uint32_t count);
    Problem expandRunLength();
    void convertRow(const std::uint8_t *stored, Luminance *row) const;

    ByteInput &input_;
    int bitCount_ = 0;
    std::uint32_t compression_ = kRgb;
    bool topDown_ = false;
    std::uint64_t rowsOffset_ = 0;
    // Bytes per stored row, padding included.
    std::size_t stride_ = 0;
    std::array<Luminance, 256> palette_{};  // luminance of each colour index; missing ones black
    Channel red_, green_, blue_, alpha_;
    std::vector<std::uint8_t> row_;
    std::vector<std::uint8_t> indices_;  // a run-length picture, one index per pixel, top row first
    // Counted from the top of the picture, whichever way the rows are stored.
    int next_ = 0;
};

// Entries hold blue, green, red and, in the four-byte form, one more byte that is ignored. Only
// the luminance is kept. The count must not exceed 256, the size of palette_; start() limits it by
// the bit depth.
Problem BmpSource::readPalette(std::uint64_t at, int entrySize, std::uint32_t count) {
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(count) * static_cast<std::size_t>(entrySize));
    if (!input_.readAt(at, entries.data(), entries.size())) return Problem::Damaged;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t *e = entries.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(entrySize);
        palette_[i] = luminanceOfRgb(e[2], e[1], e[0]);
    }
    return Problem::None;
}

// Works through headers, masks, palette and row layout in that order and stops at the first
// problem. The dimensions are held in 64 bits until they have been checked, and only then stored
// as int.
Problem BmpSource::start() {
    std::uint8_t fileBytes[bmp::kFileHeaderSize];
    std::uint8_t sizeBytes[4];
    // The four bytes after the file header give the size of the next header, which decides how the
    // rest is laid out.
    if (!input_.readAt(0, fileBytes, sizeof fileBytes) || !input_.readAt(bmp::kFileHeaderSize, sizeBytes, 4)) {
        return Problem::Damaged;
    }
    const bmp::FileHeader file = bmp::decodeFileHeader(fileBytes);
    const std::uint32_t headerSize = le32(sizeBytes);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t colours = 0;
    int entrySize = 4;
    std::uint64_t masksAt = 0;
    int maskCount = 0;
    std::uint32_t masks[4] = {};
    if (headerSize == kCoreHeaderSize) {
        std::uint8_t core[kCoreHeaderSize];
        if (!input_.readAt(bmp::kFileHeaderSize, core, sizeof core)) return Problem::Damaged;
        // These fields are unsigned, so such a picture is never top-down. Compression stays kRgb
        // and the colour count stays 0, which later selects the full palette.
        width = core[4] | core[5] << 8;
        height = core[6] | core[7] << 8;
        bitCount_ = core[10] | core[11] << 8;
        entrySize = 3;
    } else if (headerSize >= bmp::kInfoHeaderSize && headerSize <= 124) {
        std::uint8_t infoBytes[bmp::kInfoHeaderSize];
        if (!input_.readAt(bmp::kFileHeaderSize, infoBytes, sizeof infoBytes)) return Problem::Damaged;
        const bmp::InfoHeader info = bmp::decodeInfoHeader(infoBytes);
        width = info.width;
        height = info.height;
        bitCount_ = info.bitCount;
        compression_ = static_cast<std::uint32_t>(info.compression);
        colours = static_cast<std::uint32_t>(info.clrUsed);
        // OS/2's 64-byte header numbers its compressions differently past run-length.
        if (headerSize == 64 && compression_ > kRle4) return Problem::NotAPicture;
        if (compression_ == kBitFields || compression_ == kAlphaBitFields) {
            maskCount = compression_ == kAlphaBitFields ? 4 : 3;
            // In the 40-byte header the masks follow it; the later headers hold them.
            masksAt = bmp::kFileHeaderSize + bmp::kInfoHeaderSize;
        }
        // Headers of 56 bytes or more have room for an alpha mask right after the three colour
        // masks, at the same file position, so a fourth is read even when the compression value
        // announces three.
        if (headerSize >= 56 && compression_ == kBitFields) maskCount = 4;
    } else {
        return Problem::NotAPicture;
    }
    if (maskCount > 0) {
        std::uint8_t maskBytes[16];
        if (!input_.readAt(masksAt, maskBytes, static_cast<std::size_t>(maskCount) * 4)) return Problem::Damaged;
        for (int i = 0; i < maskCount; ++i) masks[i] = le32(maskBytes + 4 * i);
    }

    const bool palettised = bitCount_ == 1 || bitCount_ == 2 || bitCount_ == 4 || bitCount_ == 8;
    const bool direct = bitCount_ == 16 || bitCount_ == 24 || bitCount_ == 32;
    if (!palettised && !direct) return Problem::NotAPicture;
    // The compression must suit the depth: run-length codes carry either 8-bit or 4-bit indices,
    // and channel masks make sense only for 16- and 32-bit pixels.
    switch (compression_) {
        case kRgb: break;
        case kRle8: if (bitCount_ != 8) return Problem::NotAPicture; break;
        case kRle4: if (bitCount_ != 4) return Problem::NotAPicture; break;
        case kBitFields:
        case kAlphaBitFields: if (bitCount_ != 16 && bitCount_ != 32) return Problem::NotAPicture; break;
        default: return Problem::NotAPicture;  // embedded JPEG or PNG, Huffman, CMYK
    }
    // A negative height marks rows stored top first. Negating in 64 bits keeps even -2147483648 in
    // range; the result, 2147483648, is then refused below as TooLarge.
    topDown_ = height < 0;
    if (topDown_) height = -height;
    if (width < 1 || height < 1) return Problem::Damaged;
    // The run-length expansion counts its rows from the bottom, so a top-down run-length picture
    // is refused.
    if (topDown_ && compression_ != kRgb && compression_ != kBitFields && compression_ != kAlphaBitFields) {
        return Problem::Damaged;
    }
    if (width > kMaxSourceWidth || height > 0x7FFFFFFF) return Problem::TooLarge;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);

    if (palettised) {
        // A colour count of 0 means the full palette, and a larger count than the depth can index
        // is cut down: at 4 bits both 0 and 300 give 16 entries.
        const std::uint32_t most = 1u << bitCount_;
        const std::uint32_t count = colours == 0 || colours > most ? most : colours;
        const std::uint64_t paletteAt = bmp::kFileHeaderSize + std::uint64_t{headerSize};
        const Problem problem = readPalette(paletteAt, entrySize, count);
        if (problem != Problem::None) return problem;
    } else if (maskCount > 0) {
        red_ = Channel(masks[0]);
        green_ = Channel(masks[1]);
        blue_ = Channel(masks[2]);
        alpha_ = Channel(maskCount == 4 ? masks[3] : 0);
    } else if (bitCount_ == 16) {
        // Without masks a 16-bit pixel holds five bits per channel, and its top bit is ignored.
        red_ = Channel(0x7C00);
        green_ = Channel(0x03E0);
        blue_ = Channel(0x001F);
    } else if (bitCount_ == 32) {
        // The top byte is not taken as alpha here; alpha_ stays absent and every pixel counts as
        // opaque.
        red_ = Channel(0x00FF0000);
        green_ = Channel(0x0000FF00);
        blue_ = Channel(0x000000FF);
    }

    if (file.offBits < 0) return Problem::Damaged;
    rowsOffset_ = static_cast<std::uint64_t>(file.offBits);
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 words, so 32 bytes for 30 bytes of pixels.
    stride_ = (static_cast<std::size_t>(width_) * static_cast<std::size_t>(bitCount_) + 31) / 32 * 4;
    // The stored length of run-length data does not follow from the stride, so these pictures
    // leave before the size check and never need row_.
    if (compression_ == kRle8 || compression_ == kRle4) return expandRunLength();
    // Every row must be in the file before the first one is printed.
    const std::uint64_t end = rowsOffset_ + std::uint64_t{stride_} * static_cast<std::uint64_t>(height_);
    if (end > input_.size()) return Problem::Damaged;
    row_.resize(stride_);
    return Problem::None;
}

// Run-length pictures cannot be read from the bottom up row by row: they are expanded
// into one index per pixel. Skipped pixels keep colour 0.
Problem BmpSource::expandRunLength() {
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (pixels > kWholeDecodeLimit) return Problem::TooLarge;
    if (rowsOffset_ > input_.size()) return Problem::Damaged;
    // The compressed data is taken to be everything from the rows' offset to the end of the input,
    // so that length is held to the same limit as the pixels.
    if (input_.size() - rowsOffset_ > kWholeDecodeLimit) return Problem::TooLarge;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(input_.size() - rowsOffset_));
    if (!input_.readAt(rowsOffset_, data.data(), data.size())) return Problem::Damaged;
    // Width and height are at least 1, so this is never empty afterwards; nextRow() recognises an
    // expanded picture by that.
    indices_.assign(pixels, 0);
    const bool four = compression_ == kRle4;
    std::size_t at = 0;
    long x = 0;
    long y = 0;  // counted from the bottom
    // Pixels beyond the right or top edge are dropped, but x still advances so that later codes
    // keep their place. Neither x nor y can go negative, hence only the upper bounds are tested.
    // The row is flipped here, from bottom-up y to top-first storage.
    auto put = [&](std::uint8_t index) {
        if (x < width_ && y < height_) {
            indices_[static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = index;
        }
        ++x;
    };
    for (;;) {
        // Some writers leave out the end mark after the last row.
        if (at + 2 > data.size()) return y >= height_ - 1 ? Problem::None : Problem::Damaged;
        // The data comes in byte pairs. A first byte above 0 is a repeat count for the second;
        // after a 0, the second byte means end of row (0), end of picture (1), a move (2) or that
        // many literal pixels (3 and up).
        const std::uint8_t count = data[at];
        const std::uint8_t value = data[at + 1];
        at += 2;
        if (count > 0) {
            // In 4-bit data the two halves of the value alternate, high half first: count 5 with
            // value 0x12 gives 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i) put(four ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 15) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return Problem::None;
        } else if (value == 2) {
            if (at + 2 > data.size()) return Problem::Damaged;
            // Both distances are unsigned, so a move only goes right and up; the pixels passed
            // over keep index 0.
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            // Five literal 4-bit pixels take (5 + 1) / 2 = 3 bytes, and the position then advances
            // by 4. If that padding byte is missing at the end of the data, the position lands one
            // past it, which the test at the top of the loop handles.
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            if (at + bytes > data.size()) return Problem::Damaged;
            for (int i = 0; i < value; ++i) {
                put(four ? static_cast<std::uint8_t>(i % 2 == 0 ? data[at + i / 2] >> 4 : data[at + i / 2] & 15) : data[at + i]);
            }
            at += (bytes + 1) / 2 * 2;  // absolute runs end on a 16-bit boundary
        }
        // The end of the last row brings y to height_, where an end mark may still follow, so only
        // a further row stops the loop.
        if (y > height_) return Problem::None;
    }
}

// Handles uncompressed rows only; expanded run-length rows go straight from index to palette in
// nextRow().
void BmpSource::convertRow(const std::uint8_t *stored, Luminance *row) const {
    switch (bitCount_) {
        case 1:
        case 2:
        case 4: {
            const int perByte = 8 / bitCount_;
            const unsigned mask = (1u << bitCount_) - 1;
            for (int x = 0; x < width_; ++x) {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 gives shift 4 and
                // x = 1 gives shift 0; at 1 bit, x = 0 gives shift 7.
                const int shift = 8 - bitCount_ * (x % perByte + 1);
                row[x] = palette_[(stored[x / perByte] >> shift) & mask];
            }
            break;
        }
        case 8:
            for (int x = 0; x < width_; ++x) row[x] = palette_[stored[x]];
            break;
        case 24: toLuminance(Layout::Bgr, stored, width_, row); break;
        case 16:
        case 32:
            for (int x = 0; x < width_; ++x) {
                const std::uint32_t pixel = bitCount_ == 16 ? std::uint32_t{stored[2 * x]} | std::uint32_t{stored[2 * x + 1]} << 8
                                                            : le32(stored + 4 * x);
                const Luminance light = luminanceOfRgb(red_.of(pixel, 0), green_.of(pixel, 0), blue_.of(pixel, 0));
                // A fourth mask of 0 leaves alpha_ absent, and the pixel is then taken as opaque
                // instead of being blended.
                row[x] = alpha_.max != 0 ? overPaper(light, alpha_.of(pixel, 255)) : light;
            }
            break;
        default: break;
    }
}

// Good for height_ calls after start(); next_ is not compared with the height, so the caller must
// count the rows. A failed read leaves next_ where it was.
bool BmpSource::nextRow(Luminance *row) {
    if (!indices_.empty()) {
        const std::uint8_t *indices = indices_.data() + static_cast<std::size_t>(next_) * static_cast<std::size_t>(width_);
        for (int x = 0; x < width_; ++x) row[x] = palette_[indices[x]];
    } else {
        // In a bottom-up picture 100 rows high, the first row asked for is stored row 99.
        const int stored = topDown_ ? next_ : height_ - 1 - next_;
        if (!input_.readAt(rowsOffset_ + std::uint64_t{stride_} * static_cast<std::uint64_t>(stored), row_.data(), stride_)) {
            return fail(Problem::CannotRead);
        }
        convertRow(row_.data(), row);
    }
    ++next_;
    return true;
}

}  // namespace

// On failure the result is null and `problem` holds the reason; on success `problem` is None. The
// source keeps a reference to `input`, which must therefore live as long as the source does.
std::unique_ptr<RowSource> openBmp(ByteInput &input, Problem &problem) {
    auto source = std::make_unique<BmpSource>(input);
    problem = source->start();
    if (problem != Problem::None) return nullptr;
    return source;
}

}  // namespace ostrel::image
