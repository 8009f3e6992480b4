// Decoding and checking of the two BMP headers, shared by the file reader, the memory
// reader, the loaders and the CPCL bitmap command (private to the SDK).
#pragma once

#include <cstdint>

namespace ostrel::bmp {

inline constexpr int kFileHeaderSize = 14;
inline constexpr int kInfoHeaderSize = 40;
inline constexpr int kColourEntrySize = 4;
inline constexpr int kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
// File header, info header and a two-entry colour table: where the rows of the
// pictures this module expects begin, and what the raster length counts from.
inline constexpr int kStandardLayoutSize = kHeadersSize + 2 * kColourEntrySize;

// The largest width and height accepted, each way. Far beyond any receipt or label, and
// small enough that every buffer built from a picture stays below 2^30 bytes, so no size
// computed from one can overflow an int.
inline constexpr int kMaxSide = 65535;

struct FileHeader {
    std::uint8_t type[2];
    std::int32_t size;
    std::uint16_t reserved1;
    std::uint16_t reserved2;
    std::int32_t offBits;
};

struct InfoHeader {
    std::int32_t size;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t planes;
    std::uint16_t bitCount;
    std::int32_t compression;
    std::int32_t sizeImage;
    std::int32_t xPelsPerMeter;
    std::int32_t yPelsPerMeter;
    std::int32_t clrUsed;
    std::int32_t clrImportant;
};

FileHeader decodeFileHeader(const unsigned char (&bytes)[kFileHeaderSize]);
InfoHeader decodeInfoHeader(const unsigned char (&bytes)[kInfoHeaderSize]);

bool hasSignature(const FileHeader &header);
// bfType as the log shows it: the first byte times 256 plus the second ("BM" is 424d).
unsigned typeValue(const FileHeader &header);

// bfSize - 62, saturated instead of overflowing for absurd sizes.
int rasterLength(const FileHeader &header);

// Width and height within 1..kMaxSide: pictures stored top-down (negative height) and
// empty ones are refused, as are sizes no receipt or label picture has.
bool hasUsableSize(const InfoHeader &header);

// Bytes per stored row: the width rounded up to a multiple of 32 dots.
int rowBytes(int width);

// The header lines of the log, with the structure name that leads each field
// ("pbfh" and "pbih" for the reader, "bmfh" and "bmf" for the CPCL command).
void logFileHeader(const char *name, const FileHeader &header);
void logInfoHeader(const char *name, const InfoHeader &header);
void logStructureSizes();
// The refusal of a picture without a usable size, under the function's name: behind the
// graphics tag, or plain like the rest of the CPCL command's texts.
enum class Tagging { Graphic, Plain };
void logUnusableSize(const char *function, const InfoHeader &header, Tagging tagging = Tagging::Graphic);

}  // namespace ostrel::bmp
