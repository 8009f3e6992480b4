// Row operations and owned blocks shared by the loaders and the bitmap commands
// (private to the SDK).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ostrel::picture {

// Picture blocks live on the C heap: the SDK hands them to callers who release them
// with free().
struct FreeBlock {
    void operator()(unsigned char *block) const { std::free(block); }
};
using Block = std::unique_ptr<unsigned char, FreeBlock>;

// A block of `size` bytes, each set to `fill`; empty when out of memory.
Block allocateBlock(std::size_t size, unsigned char fill);

struct CloseFile {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// Sets to 1 (white) the bits of dots `width` to `realWidth` - 1 in each of the first
// `rowCount` rows of `stride` bytes; never past a row's end.
void setFillBits(unsigned char *rows, int rowCount, int stride, int width, int realWidth);

// Copies `rowCount` rows of `stride` bytes, the last source row first: BMP rows are
// stored bottom-up, the printer wants the top row first.
void copyRowsBottomUp(const unsigned char *source, unsigned char *destination, int rowCount, int stride);

// The block a loader last published in m_lpBuffer and its size. The picture globals can
// change afterwards (a failed load validates a larger picture and leaves the block), so
// the commands that read m_lpBuffer check their reach against this.
void notePublished(const unsigned char *block, std::size_t size);
// False when `block` is the published block and `bytes` reach past its end; a block the
// caller set up itself is taken as the globals describe it.
bool withinPublished(const unsigned char *block, std::size_t bytes);

}  // namespace ostrel::picture
