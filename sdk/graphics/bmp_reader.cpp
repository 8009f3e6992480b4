// Reading and checking two-colour BMP headers from a stream, a path or memory.
#include <cstdio>
#include <cstring>

#include "device/log_text.h"
#include "graphics/bmp_header.h"
#include "graphics/picture_rows.h"
#include "ostrel.h"

using ostrel::logGraphic;
using ostrel::picture::File;
namespace bmp = ostrel::bmp;

extern "C" {
// The size of the last picture accepted, in pixels: ValidBMP and ValidUserBMP store it once the
// header checks have passed. A picture refused by those checks leaves the previous values in
// place, and the two functions that only return a length do not touch them.
OSTREL_API int m_iWidth = 0;
OSTREL_API int m_iHeight = 0;
}

namespace {

// N comes from the array itself, so the count asked for cannot disagree with the buffer. Clearing
// first means a short read leaves zeros behind the bytes received; ValidBMP relies on this when it
// decodes and logs the information header before looking at the count.
template <std::size_t N>
int readBlock(std::FILE *stream, unsigned char (&block)[N]) {
    std::memset(block, 0, N);
    return static_cast<int>(std::fread(block, 1, N, stream));
}

void logNotBm(const char *function, const unsigned char *bytes) {
    logGraphic("%s() 格式不正确,不是BM开头，szBuff[0]=%02x,szBuff[1]=%02x", function, bytes[0], bytes[1]);
}

// The checks both memory readers share, on the headers at `bmp`: 0, -1 not "BM",
// -2 not a usable two-colour picture. Once the signature is found, the rows' offset goes
// to `dataOffset` (when given), whatever the later checks decide.
int checkMemoryHeaders(const char *function, const unsigned char *bmp, bmp::FileHeader &file,
                       bmp::InfoHeader &info, int *dataOffset) {
    unsigned char fileBytes[bmp::kFileHeaderSize];
    // No length comes with the pointer, so the caller must supply at least a whole file header,
    // and a whole information header after it once the signature matches. Nothing beyond those two
    // is read here.
    std::memcpy(fileBytes, bmp, sizeof fileBytes);
    file = bmp::decodeFileHeader(fileBytes);
    if (!bmp::hasSignature(file)) {
        logNotBm(function, fileBytes);
        return -1;
    }
    if (dataOffset != nullptr) *dataOffset = file.offBits;
    unsigned char infoBytes[bmp::kInfoHeaderSize];
    std::memcpy(infoBytes, bmp + bmp::kFileHeaderSize, sizeof infoBytes);
    info = bmp::decodeInfoHeader(infoBytes);
    if (info.bitCount != 1) {
        logGraphic("%s() 位深非1位，pbih->biBitCount=%d", function, info.bitCount);
        return -2;
    }
    if (!bmp::hasUsableSize(info)) {
        bmp::logUnusableSize(function, info);
        return -2;
    }
    return 0;
}

}  // namespace

extern "C" {

// Returns the raster length, or a negative code: -5 for a null stream or short file header, -1 for
// a missing signature, -4 for a short information header, -2 for an unusable depth or size, -3 for
// a failed seek. The headers are read from the current position, so the stream must stand at the
// start of the BMP. On success it is left at the first stored row, still open.
OSTREL_API int ValidBMP(FILE *stream) {
    logGraphic("ValidBMP() begin...");
    unsigned char fileBytes[bmp::kFileHeaderSize];
    // A null stream counts as 0 bytes read and so leaves through the -5 path; the buffer is then
    // unset, and only the count is logged.
    int got = stream != nullptr ? readBlock(stream, fileBytes) : 0;
    if (got < bmp::kFileHeaderSize) {
        logGraphic("ValidBMP() BITMAPFILEHEADER fread() fail! ret=%d", got);
        return -5;
    }
    bmp::FileHeader file = bmp::decodeFileHeader(fileBytes);
    if (!bmp::hasSignature(file)) {
        // The fields are not decoded yet at this point of the check, so the entry shows 0.
        logGraphic("ValidBMP() 格式不正确,不是BM开头，szBuff[0]=%02x,szBuff[1]=%02x,bfType=%d,bfSize=%d", fileBytes[0],
                   fileBytes[1], 0, 0);
        return -1;
    }
    bmp::logFileHeader("pbfh", file);
    int dataOffset = file.offBits;
    int dataLen = bmp::rasterLength(file);
    bmp::logStructureSizes();

    unsigned char infoBytes[bmp::kInfoHeaderSize];
    got = readBlock(stream, infoBytes);
    bmp::InfoHeader info = bmp::decodeInfoHeader(infoBytes);
    bmp::logInfoHeader("pbih", info);
    if (got < bmp::kInfoHeaderSize) {
        logGraphic("ValidBMP() BITMAPINFOHEADER fread() fail! ret=%d", got);
        return -4;
    }
    if (info.bitCount != 1) {
        logGraphic("ValidBMP() 位深非1位，pbih->biBitCount=%d,ret=%d,sizeof(BITMAPINFOHEADER)=%d", info.bitCount, got,
                   bmp::kInfoHeaderSize);
        return -2;
    }
    if (!bmp::hasUsableSize(info)) {
        bmp::logUnusableSize("ValidBMP", info);
        return -2;
    }
    // Both globals are set before the seek, so a return of -3 still leaves the new picture's size
    // in them.
    m_iWidth = info.width;
    m_iHeight = info.height;
    if (std::fseek(stream, dataOffset, SEEK_SET) != 0) {
        logGraphic("ValidBMP() fseek() fail! dataOffset=%d", dataOffset);
        return -3;
    }
    logGraphic("ValidBMP() dataOffset=%x,dataLen=%d,m_iWidth=%d,m_iHeight=%d", static_cast<unsigned>(dataOffset),
               dataLen, m_iWidth, m_iHeight);
    logGraphic("ValidBMP() finished.");
    return dataLen;
}

// The in-memory counterpart of ValidBMP. Here -1 covers both a null pointer and a missing
// signature, and only the log tells them apart. With -2 the offset may already have been written,
// so the caller must go by the return value, not by a changed *dataOffset.
OSTREL_API int ValidUserBMP(const unsigned char *bmpBytes, int *dataOffset) {
    logGraphic("ValidUserBMP() begin...");
    if (bmpBytes == nullptr) {
        logGraphic("ValidUserBMP() (bmp==NULL)!");
        return -1;
    }
    bmp::FileHeader file{};
    bmp::InfoHeader info{};
    int ret = checkMemoryHeaders("ValidUserBMP", bmpBytes, file, info, dataOffset);
    if (ret != 0) return ret;
    // In memory a negative offset would point before the caller's bytes.
    if (file.offBits < 0) {
        logGraphic("ValidUserBMP() dataOffset<0! dataOffset=%d", file.offBits);
        return -2;
    }
    int dataLen = bmp::rasterLength(file);
    m_iWidth = info.width;
    m_iHeight = info.height;
    logGraphic("ValidUserBMP() *dataOffset=%x,dataLen=%d,m_iWidth=%d,m_iHeight=%d", static_cast<unsigned>(file.offBits),
               dataLen, m_iWidth, m_iHeight);
    logGraphic("ValidUserBMP() finished.");
    return dataLen;
}

// The codes differ from ValidBMP's: -1 means the file did not open, -2 a missing signature and -3
// an unusable depth or size. Only -5 and -4, the short headers, mean the same in both.
OSTREL_API int GetValidBMPFileSize(const char *szFile) {
    logGraphic("GetValidBMPFileSize() begin...");
    // A null path never reaches fopen; it gives an empty holder and returns -1 like a file that
    // cannot be opened.
    File file(szFile != nullptr ? std::fopen(szFile, "rb") : nullptr);
    if (!file) {
        logGraphic("GetValidBMPFileSize() rb fopen() fail! hFile==NULL szFile=%s", szFile != nullptr ? szFile : "(null)");
        return -1;
    }
    logGraphic("GetValidBMPFileSize() rb fopen() OK! szFile=%s", szFile);
    unsigned char fileBytes[bmp::kFileHeaderSize];
    int got = readBlock(file.get(), fileBytes);
    if (got < bmp::kFileHeaderSize) {
        logGraphic("GetValidBMPFileSize() BITMAPFILEHEADER fread() fail! ret=%d", got);
        return -5;
    }
    bmp::FileHeader fileHeader = bmp::decodeFileHeader(fileBytes);
    if (!bmp::hasSignature(fileHeader)) {
        logNotBm("GetValidBMPFileSize", fileBytes);
        return -2;
    }
    int dataLen = bmp::rasterLength(fileHeader);
    unsigned char infoBytes[bmp::kInfoHeaderSize];
    got = readBlock(file.get(), infoBytes);
    if (got < bmp::kInfoHeaderSize) {
        logGraphic("GetValidBMPFileSize() BITMAPINFOHEADER fread() fail! ret=%d", got);
        return -4;
    }
    bmp::InfoHeader info = bmp::decodeInfoHeader(infoBytes);
    if (info.bitCount != 1) {
        logGraphic("GetValidBMPFileSize() 位深非1位，pbih->biBitCount=%d", info.bitCount);
        return -3;
    }
    if (!bmp::hasUsableSize(info)) {
        bmp::logUnusableSize("GetValidBMPFileSize", info);
        return -3;
    }
    file.reset();
    logGraphic("GetValidBMPFileSize() finished.");
    return dataLen;
}

// Runs the checks of ValidUserBMP's shared helper but passes no place for the offset and leaves
// the size globals alone. Its log entries carry the name ValidUserDownLoadBMP, which is the one to
// search for.
OSTREL_API int GetUserDownLoadBMPSize(const unsigned char *bmpBytes) {
    logGraphic("ValidUserDownLoadBMP() begin...");
    if (bmpBytes == nullptr) {
        logGraphic("ValidUserDownLoadBMP() (bmp==NULL)!");
        return -1;
    }
    bmp::FileHeader file{};
    bmp::InfoHeader info{};
    int ret = checkMemoryHeaders("ValidUserDownLoadBMP", bmpBytes, file, info, nullptr);
    if (ret != 0) return ret;
    logGraphic("ValidUserDownLoadBMP() finished.");
    return bmp::rasterLength(file);
}

}  // extern "C"
