// The image buffer: a validated BMP's rows top-down, each widened to a multiple of 32
// dots with white fill, loaded from a file or from memory.
#include <cstring>

#include "device/log_text.h"
#include "graphics/bmp_header.h"
#include "graphics/picture_rows.h"
#include "ostrel.h"

using ostrel::logGraphic;
using ostrel::logPlain;
namespace bmp = ostrel::bmp;
namespace picture = ostrel::picture;

extern "C" {
// Null until a load succeeds; a load that fails leaves the earlier pointer in place.
OSTREL_API unsigned char *m_lpBuffer = nullptr;
}

namespace {

// Sizes of the image buffer for the picture that m_iWidth and m_iHeight describe.
struct Geometry {
    int realWidth;
    int realWidthByte;
    int realHeight;
    int storedBytes;  // the file's rows: m_iHeight * realWidthByte
    int imageBytes;   // realHeight * realWidthByte
};

// Reads m_iWidth and m_iHeight, so it must run after validation and before publishImageBuffer
// widens m_iWidth. A 100 by 50 picture gives realWidth 128, realWidthByte 16, realHeight 56,
// storedBytes 800 and imageBytes 896.
Geometry geometryOfValidatedPicture(const char *function) {
    Geometry g{};
    g.realWidth = (m_iWidth + 31) / 32 * 32;
    g.realWidthByte = g.realWidth / 8;
    g.realHeight = (m_iHeight + 7) / 8 * 8;
    g.storedBytes = m_iHeight * g.realWidthByte;
    g.imageBytes = g.realHeight * g.realWidthByte;
    logGraphic("%s() iRealHeight=%d,iRealWidth=%d,iRealWidthByte=%d,iRealHeightByte=%d", function, g.realHeight,
               g.realWidth, g.realWidthByte, g.realHeight / 8);
    return g;
}

// Turns the stored rows into the image buffer and publishes it in m_lpBuffer; false when
// the buffer can't be allocated (nothing published then).
bool publishImageBuffer(const char *function, const unsigned char *storedRows, const Geometry &g) {
    // Filling with 0xFF makes the rows between m_iHeight and realHeight white, as the copy below
    // writes only m_iHeight rows.
    picture::Block image = picture::allocateBlock(static_cast<std::size_t>(g.imageBytes), 0xFF);
    if (!image) {
        logGraphic("%s() malloc() fail! iRealHeight*iRealWidthByte=%d", function, g.imageBytes);
        return false;
    }
    // Takes its row count and stride from the globals, which must still describe the picture that
    // g was computed from.
    ReverseBitmap(storedRows, image.get());
    logGraphic("%s() ReverseBitmap() OK! iRealHeight*iRealWidthByte=%d", function, g.imageBytes);
    // The global takes over the block here, so it outlives this function and must later be
    // released with free().
    m_lpBuffer = image.release();
    picture::notePublished(m_lpBuffer, static_cast<std::size_t>(g.imageBytes));
    // Needs the picture's own width: once m_iWidth is widened it is a multiple of 32, this test
    // would fail and the padding would keep whatever bits the file had there.
    if (m_iWidth % 32 != 0) FeedEmptyBit(m_lpBuffer, m_iHeight, m_iWidth, g.realWidth);
    m_iWidth = g.realWidth;
    return true;
}

}  // namespace

extern "C" {

// Returns 0 on success, -1 for a null name, -2 when the file can't be opened, -3 when validation
// fails, -4 when the rows are cut short and -5 when memory runs out. The globals m_iWidth and
// m_iHeight are used from validation onwards, while m_lpBuffer changes only once the whole picture
// has been read.
OSTREL_API int InitBmpFile(const char *szFile) {
    logGraphic("InitBmpFile() begin...");
    if (szFile == nullptr) {
        logGraphic("InitBmpFile() szFile == NULL");
        return -1;
    }
    logGraphic("InitBmpFile() szFile=%s", szFile);
    picture::File file(std::fopen(szFile, "rb"));
    if (!file) {
        logGraphic("InitBmpFile() rb fopen() fail! hFile==NULL szFile=%s", szFile);
        return -2;
    }
    logGraphic("InitBmpFile() rb fopen() OK! szFile=%s", szFile);
    int length = ValidBMP(file.get());
    if (length <= 0) {
        logGraphic("InitBmpFile() ValidBMP() fail! iLength=%d", length);
        return -3;
    }
    logGraphic("InitBmpFile() ValidBMP() OK! iLength=%d", length);
    const Geometry g = geometryOfValidatedPicture("InitBmpFile");

    picture::Block stored = picture::allocateBlock(static_cast<std::size_t>(g.storedBytes), 0);
    if (!stored) {
        logGraphic("InitBmpFile() malloc() fail! m_iHeight*iRealWidthByte=%d", g.storedBytes);
        return -5;
    }
    // There is no seek here: reading starts wherever ValidBMP left the file position.
    int got = static_cast<int>(std::fread(stored.get(), 1, static_cast<std::size_t>(g.storedBytes), file.get()));
    if (got < g.storedBytes) {
        logGraphic("InitBmpFile() fread() fail! m_iHeight*iRealWidthByte=%d,ret=%d", g.storedBytes, got);
        return -4;
    }
    // Nothing more is read, so the file is closed before the second block is allocated.
    file.reset();
    logGraphic("InitBmpFile() lpBuffer fread() OK! m_iHeight*iRealWidthByte=%d", g.storedBytes);
    if (!publishImageBuffer("InitBmpFile", stored.get(), g)) return -5;
    logPlain("m_iHeight=%d,m_iWidth=%d", m_iHeight, m_iWidth);
    logGraphic("InitBmpFile() end.");
    return 0;
}

// Returns 0 on success, -1 for null, -2 when validation fails and -3 when memory runs out, so the
// codes differ from those of InitBmpFile. The rows are copied, and m_lpBuffer doesn't point into
// the caller's bytes afterwards.
OSTREL_API int InitUserBMP(const unsigned char *bitmap) {
    logGraphic("InitUserBMP() begin...");
    if (bitmap == nullptr) {
        logGraphic("InitUserBMP() bitmap == NULL");
        return -1;
    }
    int dataOffset = 0;
    int length = ValidUserBMP(bitmap, &dataOffset);
    if (length <= 0) {
        logGraphic("InitUserBMP() ValidUserBMP() fail! iLength=%d", length);
        return -2;
    }
    logGraphic("InitUserBMP() ValidUserBMP() OK! iLength=%d,dataOffset=%d", length, dataOffset);
    const Geometry g = geometryOfValidatedPicture("InitUserBMP");
    // The caller's bytes hold the whole file, so the rows are read where they lie.
    logGraphic("InitUserBMP() lpBuffer fread() OK! m_iHeight*iRealWidthByte=%d", g.storedBytes);
    if (!publishImageBuffer("InitUserBMP", bitmap + dataOffset, g)) return -3;
    return 0;
}

// Both buffers must hold m_iHeight rows of bmp::rowBytes(m_iWidth) bytes; null pointers or sizes
// that aren't positive leave the destination untouched.
OSTREL_API void ReverseBitmap(const unsigned char *source, unsigned char *destination) {
    if (source == nullptr || destination == nullptr || m_iHeight <= 0 || m_iWidth <= 0) return;
    picture::copyRowsBottomUp(source, destination, m_iHeight, bmp::rowBytes(m_iWidth));
}

// The stride comes from the global m_iWidth, not from the width argument, which only says where
// the white fill starts. Returns the number of rows treated, or 0 when the arguments or m_iWidth
// are unusable.
OSTREL_API int FeedEmptyBit(unsigned char *buffer, int rows, int width, int realWidth) {
    if (buffer == nullptr || rows <= 0 || width < 0 || m_iWidth <= 0) return 0;
    picture::setFillBits(buffer, rows, bmp::rowBytes(m_iWidth), width, realWidth);
    return rows;
}

}  // extern "C"
