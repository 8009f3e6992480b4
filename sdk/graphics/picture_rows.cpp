/*
 * Low-level helpers for picture memory: allocating filled blocks, whitening the padding at row
 * ends, flipping row order, and remembering the extent of the last published block. Only that last
 * part keeps state, a file-wide pointer and size that notePublished replaces and withinPublished
 * compares against.
 */
#include "graphics/picture_rows.h"

#include <algorithm>
#include <cstring>

namespace ostrel::picture {

namespace {
// Kept for comparison only: the block is neither owned nor read through this pointer.
const unsigned char *publishedBlock = nullptr;
std::size_t publishedSize = 0;
}  // namespace

void notePublished(const unsigned char *block, std::size_t size) {
    publishedBlock = block;
    publishedSize = size;
}

bool withinPublished(const unsigned char *block, std::size_t bytes) {
    return block != publishedBlock || bytes <= publishedSize;
}

Block allocateBlock(std::size_t size, unsigned char fill) {
    // malloc(0) may return null, which callers would take for out of memory.
    const std::size_t bytes = size == 0 ? 1 : size;
    // calloc leaves fresh pages untouched: a crafted header announcing a huge picture
    // costs no memory until the rows are really there.
    if (fill == 0) return Block(static_cast<unsigned char *>(std::calloc(bytes, 1)));
    Block block(static_cast<unsigned char *>(std::malloc(bytes)));
    if (block) std::memset(block.get(), fill, size);
    return block;
}

void setFillBits(unsigned char *rows, int rowCount, int stride, int width, int realWidth) {
    const int firstWhole = (width + 7) / 8;
    const int end = std::min(realWidth / 8, stride);
    for (int row = 0; row < rowCount; ++row) {
        unsigned char *bytes = rows + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
        // Width 20, realWidth 32, stride 4: byte 2 is ORed with 0x0F, keeping its four picture
        // dots, then byte 3 becomes 0xFF.
        if (width % 8 != 0 && width / 8 < stride) bytes[width / 8] |= static_cast<unsigned char>(0xFF >> (width % 8));
        for (int i = firstWhole; i < end; ++i) bytes[i] = 0xFF;
    }
}

// The two buffers must not overlap, since memcpy copies each row.
void copyRowsBottomUp(const unsigned char *source, unsigned char *destination, int rowCount, int stride) {
    const auto rowSize = static_cast<std::size_t>(stride);
    for (int row = 0; row < rowCount; ++row) {
        std::memcpy(destination + static_cast<std::size_t>(row) * rowSize,
                    source + static_cast<std::size_t>(rowCount - 1 - row) * rowSize, rowSize);
    }
}

}  // namespace ostrel::picture
