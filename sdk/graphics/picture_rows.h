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

}  // namespace ostrel::picture
