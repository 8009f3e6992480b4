// The raster frame: the image buffer as a stream of row records that the printer prints
// line by line.
#include <algorithm>

#include "device/log_text.h"
#include "graphics/bmp_header.h"
#include "graphics/picture_rows.h"
#include "ostrel.h"

using ostrel::logGraphic;

namespace {

constexpr unsigned char kFrameStart[] = {0x1D, 0x44, 0x01};
constexpr unsigned char kFrameEnd[] = {0x1D, 0x44, 0x00};
constexpr unsigned char kRowMark = 0x15;
constexpr unsigned char kRowLengthMark = 0x16;
// Every row of the picture gets a record of its own, all-black rows included: leaving
// those out would drop solid bands (a logo's border) from the print.
constexpr unsigned char kRowCount = 0x01;
constexpr int kRecordHead = 4;
// The row record carries its length in one byte.
constexpr int kMaxRowBytes = 255;

}  // namespace

extern "C" OSTREL_API int MakeCmdBuffer(unsigned char **out) {
    logGraphic("MakeCmdBuffer() begin...");
    const int rowBytes = m_iWidth / 8;
    const int rows = m_iHeight;
    if (out == nullptr || m_lpBuffer == nullptr || rowBytes < 1 || rows < 0 || rows > ostrel::bmp::kMaxSide) {
        logGraphic("MakeCmdBuffer() no picture! m_lpBuffer=%p,m_iWidth=%d,m_iHeight=%d",
                   static_cast<void *>(m_lpBuffer), m_iWidth, m_iHeight);
        return 0;
    }
    if (rowBytes > kMaxRowBytes) {
        logGraphic("MakeCmdBuffer() width>255 bytes! wb=%d", rowBytes);
        return 0;
    }
    if (!ostrel::picture::withinPublished(m_lpBuffer, static_cast<std::size_t>(rows) * static_cast<std::size_t>(rowBytes))) {
        logGraphic("MakeCmdBuffer() m_iWidth/m_iHeight do not describe m_lpBuffer! m_iWidth=%d,m_iHeight=%d", m_iWidth,
                   m_iHeight);
        return 0;
    }
    const auto capacity = static_cast<std::size_t>(sizeof kFrameStart + sizeof kFrameEnd) +
                          static_cast<std::size_t>(rows) * static_cast<std::size_t>(rowBytes + kRecordHead);
    ostrel::picture::Block frame = ostrel::picture::allocateBlock(capacity, 0);
    if (!frame) return 0;

    unsigned char *at = std::copy(std::begin(kFrameStart), std::end(kFrameStart), frame.get());
    for (int row = 0; row < rows; ++row) {
        const unsigned char *image = m_lpBuffer + static_cast<std::size_t>(row) * static_cast<std::size_t>(rowBytes);
        *at++ = kRowMark;
        *at++ = kRowCount;
        *at++ = kRowLengthMark;
        *at++ = static_cast<unsigned char>(rowBytes);
        at = std::transform(image, image + rowBytes, at, [](unsigned char b) { return static_cast<unsigned char>(~b); });
    }
    at = std::copy(std::begin(kFrameEnd), std::end(kFrameEnd), at);
    const int length = static_cast<int>(at - frame.get());
    *out = frame.release();
    logGraphic("MakeCmdBuffer() end. lstrlen=%d", length);
    return length;
}
