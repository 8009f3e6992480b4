// The CPCL graphics command (EG/CG): a BMP file read and converted on its own, without
// the module globals.
#include <algorithm>
#include <cstdio>

#include "device/command.h"
#include "device/log_text.h"
#include "graphics/bmp_header.h"
#include "graphics/picture_rows.h"
#include "ostrel.h"

using ostrel::logPlain;
namespace bmp = ostrel::bmp;
namespace picture = ostrel::picture;

namespace {

// "CG", four numbers of at most 11 characters and their blanks.
constexpr int kHeadCapacity = 64;
constexpr unsigned char kLineEnd[] = {'\r', '\n'};

// True only when the whole block arrived. The rest of a short block is zero, which lets the caller
// decode and log a header before it tests the result.
template <std::size_t N>
bool readBlock(std::FILE *file, unsigned char (&block)[N]) {
    std::fill(std::begin(block), std::end(block), 0);
    return std::fread(block, 1, N, file) == N;
}

unsigned hex(int value) { return static_cast<unsigned>(value); }

}  // namespace

// Returns 0 only when sendBytes reports the full command length, and -1 for every failure. The
// whole command is built in memory first, so an unreadable or short file sends nothing to the
// printer.
extern "C" OSTREL_API int CPCL_PrintBMP(int flag, int x, int y, const char *path) {
    if (x < 0 || y < 0) return -1;
    logPlain("CPCL bmp print begin!!!");
    if (path == nullptr) return -1;
    picture::File file(std::fopen(path, "rb"));
    if (!file) return -1;

    unsigned char fileBytes[bmp::kFileHeaderSize];
    bool complete = readBlock(file.get(), fileBytes);
    const bmp::FileHeader fileHeader = bmp::decodeFileHeader(fileBytes);
    bmp::logFileHeader("bmfh", fileHeader);
    if (!complete || !bmp::hasSignature(fileHeader)) return -1;

    unsigned char infoBytes[bmp::kInfoHeaderSize];
    complete = readBlock(file.get(), infoBytes);
    const bmp::InfoHeader info = bmp::decodeInfoHeader(infoBytes);
    bmp::logInfoHeader("bmf", info);
    bmp::logStructureSizes();
    if (!complete) return -1;

    // The rows are taken as 1 bit per pixel whatever the bit depth says.
    const int width = info.width;
    const int height = info.height;
    logPlain("width=%x,height=%x", hex(width), hex(height));
    if (!bmp::hasUsableSize(info)) {
        bmp::logUnusableSize("CPCL_PrintBMP", info, bmp::Tagging::Plain);
        return -1;
    }
    const int rowBytes = bmp::rowBytes(width);
    // Exactly the rows the head announces, wherever bfSize says the file ends.
    const int dataLen = height * rowBytes;
    logPlain("dataLen=%d,bmfh.bfSize=%x,dataOffset=%d", dataLen, hex(fileHeader.size), fileHeader.offBits);
    if (std::fseek(file.get(), fileHeader.offBits, SEEK_SET) != 0) return -1;
    const int realWidth = rowBytes * 8;
    logPlain("iRealWidth=%d,iRealWidthByte=%d", realWidth, rowBytes);

    const auto dataSize = static_cast<std::size_t>(dataLen);
    picture::Block command = picture::allocateBlock(kHeadCapacity + dataSize + sizeof kLineEnd, 0);
    picture::Block stored = picture::allocateBlock(dataSize, 0);
    if (!command || !stored) return -1;
    // The head announces the height and row length, so fewer bytes than that must not be sent
    // after it.
    if (std::fread(stored.get(), 1, dataSize, file.get()) != dataSize) return -1;
    file.reset();

    // The head gives bytes per row, rows, then x and y; its last blank separates the text from the
    // binary rows. At its longest it has 2 + 4 * 11 + 5 = 51 characters, which fits. headLen is
    // where the rows start, and the first of them overwrites the terminating zero.
    const int headLen = std::snprintf(reinterpret_cast<char *>(command.get()), kHeadCapacity, "%s %d %d %d %d ",
                                      flag == 0 ? "EG" : "CG", rowBytes, height, x, y);
    logPlain("cmdLen=%d", headLen);
    // Must run before the inversion below, which flips the padding bits together with the
    // picture's.
    if (width % 32 != 0) picture::setFillBits(stored.get(), height, rowBytes, width, realWidth);
    // The colour table is not consulted: every stored bit is simply flipped, 0xF0 becoming 0x0F.
    std::for_each(stored.get(), stored.get() + dataSize, [](unsigned char &b) { b = static_cast<unsigned char>(~b); });
    picture::copyRowsBottomUp(stored.get(), command.get() + headLen, height, rowBytes);
    stored.reset();
    std::copy(std::begin(kLineEnd), std::end(kLineEnd), command.get() + headLen + dataSize);
    const int commandLen = headLen + dataLen + static_cast<int>(sizeof kLineEnd);

    {
        ostrel::LogBatch bytes;
        for (int i = 0; i < commandLen; ++i) bytes.plain("%X", command.get()[i]);
    }
    return ostrel::sendBytes(command.get(), commandLen) == commandLen ? 0 : -1;
}
