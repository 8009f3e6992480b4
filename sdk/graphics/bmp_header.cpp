/*
 * Turns the raw bytes of the two BMP headers into structures, checks them and writes them to the
 * log. The decoders assemble each field from single bytes, so neither host byte order nor
 * structure padding matters. Callers then test the signature and the size before relying on the
 * row arithmetic, whose int results are bounded only for accepted sizes. The functions keep no
 * state between calls.
 */
#include "graphics/bmp_header.h"

#include <climits>

#include "device/log_text.h"
#include "ostrel.h"

namespace ostrel::bmp {
namespace {

// BMP fields are little-endian whatever the host.
std::uint16_t u16At(const unsigned char *bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::int32_t i32At(const unsigned char *bytes) {
    // Each byte is widened to unsigned before its shift, because a top byte of 0x80 or more would
    // not fit an int when shifted by 24. FF FF FF FF comes out as -1, so negative heights survive
    // decoding.
    std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                          (static_cast<std::uint32_t>(bytes[2]) << 16) |
                          (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<std::int32_t>(value);
}

unsigned hex(std::int32_t value) { return static_cast<unsigned>(value); }

}  // namespace

// At the limit a row takes 65566 / 32 * 4 = 8192 bytes, and 65536 rows of that make 2^29, which
// leaves ample room for the added header bytes.
static_assert(static_cast<long long>(kMaxSide + 1) * ((kMaxSide + 31) / 32 * 4) + kStandardLayoutSize + 256 <
                  (1LL << 30),
              "every picture buffer must stay far below INT_MAX");

static_assert(kMaxSide == OSTREL_BMP_MAX_SIDE, "the public bound and the checked one are the same");

// The size field sits at offset 2, where a compiler would normally put padding, so the bytes
// cannot simply be copied over the structure.
FileHeader decodeFileHeader(const unsigned char (&bytes)[kFileHeaderSize]) {
    return FileHeader{{bytes[0], bytes[1]}, i32At(bytes + 2), u16At(bytes + 6), u16At(bytes + 8), i32At(bytes + 10)};
}

// The values are matched to members by position, so this order must follow the declaration of
// InfoHeader.
InfoHeader decodeInfoHeader(const unsigned char (&bytes)[kInfoHeaderSize]) {
    return InfoHeader{i32At(bytes),      i32At(bytes + 4),  i32At(bytes + 8),  u16At(bytes + 12),
                      u16At(bytes + 14), i32At(bytes + 16), i32At(bytes + 20), i32At(bytes + 24),
                      i32At(bytes + 28), i32At(bytes + 32), i32At(bytes + 36)};
}

bool hasSignature(const FileHeader &header) { return header.type[0] == 'B' && header.type[1] == 'M'; }

unsigned typeValue(const FileHeader &header) { return header.type[0] * 256u + header.type[1]; }

int rasterLength(const FileHeader &header) {
    // Sizes that would drop below INT_MIN stop there. A size of 1086 gives 1024, while one under
    // 62 gives a negative length that callers must expect.
    if (header.size < INT_MIN + kStandardLayoutSize) return INT_MIN;
    return header.size - kStandardLayoutSize;
}

bool hasUsableSize(const InfoHeader &header) {
    return header.width >= 1 && header.width <= kMaxSide && header.height >= 1 && header.height <= kMaxSide;
}

// One bit per dot, padded to four bytes: width 33 gives 64 / 32 * 4 = 8. The addition could
// overflow for widths near INT_MAX, which hasUsableSize refuses.
int rowBytes(int width) { return (width + 31) / 32 * 4; }

void logFileHeader(const char *name, const FileHeader &header) {
    logPlain("%s->bfType=%x,%s->bfSize=%x,%s->bfReserved1=%x,%s->bfReserved2=%x,%s->bfOffBits=%x", name,
             typeValue(header), name, hex(header.size), name, header.reserved1, name, header.reserved2, name,
             hex(header.offBits));
}

void logInfoHeader(const char *name, const InfoHeader &header) {
    logPlain("%s->biSize=%x,%s->biWidth=%x,%s->biHeight=%x,%s->biPlanes=%x,%s->biBitCount=%x,"
             "%s->biCompression=%x,%s->biSizeImage=%x,%s->biXPelsPerMeter=%x,%s->biYPelsPerMeter=%x,"
             "%s->biClrUsed=%x,%s->biClrImportant=%x",
             name, hex(header.size), name, hex(header.width), name, hex(header.height), name, header.planes, name,
             header.bitCount, name, hex(header.compression), name, hex(header.sizeImage), name,
             hex(header.xPelsPerMeter), name, hex(header.yPelsPerMeter), name, hex(header.clrUsed), name,
             hex(header.clrImportant));
}

void logStructureSizes() {
    logPlain("BITMAPFILEHEADER=%d,BITMAPINFOHEADER=%d,RGBQUAD=%d", kFileHeaderSize, kInfoHeaderSize,
             kColourEntrySize);
}

// Width and height are logged in decimal, so a negative height shows its sign here, unlike in the
// hexadecimal header lines.
void logUnusableSize(const char *function, const InfoHeader &header, Tagging tagging) {
    auto log = tagging == Tagging::Graphic ? logGraphic : logPlain;
    log("%s() width or height outside 1..%d! biWidth=%d,biHeight=%d", function, kMaxSide, header.width, header.height);
}

}  // namespace ostrel::bmp
