/*
 * Builds small broken or exact print documents in memory. The PNG is assembled byte by byte, with
 * zlib supplying the checksum. The raster streams go through the CUPS raster writer, whose output
 * a callback gathers in a vector. Both raster builders share one page header, so they differ in
 * their pixels and in how many rows follow the declared count.
 */
#include "hostile_documents.h"

#include <cstring>
#include <string>

#include <cups/raster.h>
#include <zlib.h>

namespace mtxapp::test {

namespace {

// Most significant byte first, as PNG wants its integers: 576 (0x240) becomes 00 00 02 40.
void bigEndian(std::vector<std::uint8_t> &out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The raster writer's output callback. `context` is the caller's vector, which must outlive the
// raster; returning `count` reports the whole block as written.
ssize_t appendTo(void *context, unsigned char *bytes, size_t count) {
    static_cast<std::vector<std::uint8_t> *>(context)->insert(static_cast<std::vector<std::uint8_t> *>(context)->end(),
                                                              bytes, bytes + count);
    return static_cast<ssize_t>(count);
}

}  // namespace

std::vector<std::uint8_t> headerOnlyPng(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> chunk{'I', 'H', 'D', 'R'};
    bigEndian(chunk, width);
    bigEndian(chunk, height);
    chunk.insert(chunk.end(), {8, 0, 0, 0, 0});  // 8-bit grey, deflate, no filter method, not interlaced
    // A PNG chunk's length leaves out its type: 17 bytes here, less the 4 of IHDR, gives 13.
    bigEndian(png, static_cast<std::uint32_t>(chunk.size() - 4));
    png.insert(png.end(), chunk.begin(), chunk.end());
    // The checksum covers type and data but not the length, which is why the chunk is built apart
    // from `png`.
    bigEndian(png, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    return png;
}

// An odd size rounds down, so 5 bytes leave 2; empty input stays empty.
std::vector<std::uint8_t> firstHalf(const std::vector<std::uint8_t> &bytes) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)};
}

namespace {

cups_page_header2_t pageHeader(unsigned width, unsigned rows, unsigned bitsPerPixel) {
    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    std::strcpy(header.MediaColor, "white");
    header.HWResolution[0] = header.HWResolution[1] = 203;
    header.cupsWidth = width;
    header.cupsHeight = rows;
    header.cupsBitsPerColor = bitsPerPixel;
    header.cupsBitsPerPixel = bitsPerPixel;
    // Rounded up to whole bytes: 576 dots take 72 bytes at 1 bit and 576 at 8 bits.
    header.cupsBytesPerLine = (width * bitsPerPixel + 7) / 8;
    header.cupsColorOrder = CUPS_ORDER_CHUNKED;
    header.cupsColorSpace = bitsPerPixel == 1 ? CUPS_CSPACE_K : CUPS_CSPACE_SW;
    header.cupsNumColors = 1;
    header.PageSize[0] = width * 72 / 203;
    // The cap keeps the product within 32 bits, since it would wrap above 59652323 rows;
    // cupsHeight still declares the full count.
    header.PageSize[1] = static_cast<unsigned>(rows > 100000 ? 100000 : rows) * 72 / 203;
    return header;
}

}  // namespace

// `grey` must hold at least width * rows bytes, as that many are read from it.
std::vector<std::uint8_t> pwgRasterOf(const std::vector<std::uint8_t> &grey, unsigned width, unsigned rows) {
    std::vector<std::uint8_t> stream;
    cups_raster_t *raster = cupsRasterOpenIO(appendTo, &stream, CUPS_RASTER_WRITE_PWG);
    cups_page_header2_t header = pageHeader(width, rows, 8);
    cupsRasterWriteHeader2(raster, &header);
    cupsRasterWritePixels(raster, const_cast<unsigned char *>(grey.data()), width * rows);
    cupsRasterClose(raster);
    return stream;
}

std::vector<std::uint8_t> pwgRaster(unsigned rows, unsigned sentRows, unsigned bitsPerPixel) {
    std::vector<std::uint8_t> stream;
    cups_raster_t *raster = cupsRasterOpenIO(appendTo, &stream, CUPS_RASTER_WRITE_PWG);
    cups_page_header2_t header = pageHeader(576, rows, bitsPerPixel);
    cupsRasterWriteHeader2(raster, &header);
    // White is 0 in the 1-bit black colour space and 255 in the 8-bit grey one.
    std::vector<unsigned char> row(header.cupsBytesPerLine, bitsPerPixel == 1 ? 0 : 255);
    for (unsigned y = 0; y < sentRows; ++y) cupsRasterWritePixels(raster, row.data(), header.cupsBytesPerLine);
    cupsRasterClose(raster);
    return stream;
}

}  // namespace mtxapp::test
