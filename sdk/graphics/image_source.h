// Pictures as a stream of luminance rows, top row first, whatever they were decoded from
// (private to the SDK).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/luminance.h"

namespace ostrel::image {

// Why a picture cannot be printed.
enum class Problem {
    None,
    CannotRead,   // the file cannot be opened or read
    NotAPicture,  // no PNG, JPEG or BMP, or a variant of them that is not read
    Damaged,      // truncated, lying headers, corrupt data
    TooLarge,     // past the size or memory limits
    NoMemory,     // an allocation failed
};

// Sources wider than this are refused: every row buffer stays a few hundred KiB.
inline constexpr int kMaxSourceWidth = 65535;
// A picture that has to be decoded whole (a JPEG turned by its EXIF orientation, an
// interlaced PNG, a run-length BMP) may take this much memory, decoded.
inline constexpr std::size_t kWholeDecodeLimit = std::size_t{64} << 20;

class RowSource {
public:
    virtual ~RowSource() = default;
    int width() const { return width_; }
    int height() const { return height_; }
    // Fills width() values of the next row; false when it cannot (problem() says why).
    virtual bool nextRow(Luminance *row) = 0;
    // A source that holds its rows as RGBA pixels hands them over as they are, for the
    // ditherer to convert as it dithers: the next row's pixels (in place of nextRow), or
    // nullptr, without taking a row, for every other source.
    virtual const std::uint8_t *nextRgbaRow() { return nullptr; }
    Problem problem() const { return problem_; }
    // The format's name for the log: "PNG", "JPEG", "BMP", "RGBA".
    virtual const char *kind() const = 0;

protected:
    bool fail(Problem problem) {
        problem_ = problem;
        return false;
    }
    int width_ = 0;
    int height_ = 0;
    Problem problem_ = Problem::None;
};

// Bytes with random access: a file or a block of memory.
class ByteInput {
public:
    virtual ~ByteInput() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly `count` bytes at `offset`; false when they are not all there.
    virtual bool readAt(std::uint64_t offset, void *into, std::size_t count) = 0;
};

class MemoryInput final : public ByteInput {
public:
    MemoryInput(const std::uint8_t *bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, void *into, std::size_t count) override;
    const std::uint8_t *bytes() const { return bytes_; }

private:
    const std::uint8_t *bytes_;
    std::size_t size_;
};

// A regular file opened read-only; anything else (a FIFO, a folder, a device) is refused.
class FileInput final : public ByteInput {
public:
    // Null when the path cannot be opened as a regular file.
    static std::unique_ptr<FileInput> open(const char *path);
    ~FileInput() override;
    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, void *into, std::size_t count) override;

private:
    FileInput(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    std::uint64_t size_;
};

// The decoder for the bytes' format, its header read and checked; with `problem` set and
// null when it cannot be printed. Only headers and the file's structure are read here:
// a file cut short is refused before a row is handed over. `targetWidth` (0 when not
// known) lets a JPEG be decoded at a reduced size when the print is much smaller.
std::unique_ptr<RowSource> openPicture(ByteInput &input, int targetWidth, Problem &problem);

// Rows straight from 8-bit RGBA pixels in memory (`stride` bytes from row to row).
std::unique_ptr<RowSource> rgbaSource(const std::uint8_t *pixels, int width, int height, std::size_t stride);

// The decoders, for openPicture and the fuzz target.
std::unique_ptr<RowSource> openPng(ByteInput &input, Problem &problem);
std::unique_ptr<RowSource> openJpeg(ByteInput &input, int targetWidth, Problem &problem);
std::unique_ptr<RowSource> openBmp(ByteInput &input, Problem &problem);

}  // namespace ostrel::image
