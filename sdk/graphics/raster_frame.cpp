// The raster frame: the image buffer as a stream of row records that the printer prints
// line by line.
#include "device/log_text.h"
#include "graphics/bmp_header.h"
#include "graphics/picture_rows.h"
#include "graphics/raster_frame_bytes.h"
#include "ostrel.h"

using ostrel::logGraphic;
namespace frame = ostrel::frame;

// Builds the frame in a new block from m_lpBuffer, m_iWidth and m_iHeight and hands the block over
// only on success; each return of 0 leaves *out untouched. A picture of 576 dots and 100 rows has
// 72-byte rows and gives 6 + 100 * (72 + 4) = 7606 bytes.
extern "C" OSTREL_API int MakeCmdBuffer(unsigned char **out) {
    logGraphic("MakeCmdBuffer() begin...");
    const int rowBytes = m_iWidth / 8;
    const int rows = m_iHeight;
    // Zero rows are accepted and give a frame of just the start and end sequences, 6 bytes.
    if (out == nullptr || m_lpBuffer == nullptr || rowBytes < 1 || rows < 0 || rows > ostrel::bmp::kMaxSide) {
        logGraphic("MakeCmdBuffer() no picture! m_lpBuffer=%p,m_iWidth=%d,m_iHeight=%d",
                   static_cast<void *>(m_lpBuffer), m_iWidth, m_iHeight);
        return 0;
    }
    if (rowBytes > frame::kMaxRowBytes) {
        logGraphic("MakeCmdBuffer() width>255 bytes! wb=%d", rowBytes);
        return 0;
    }
    // writeRasterFrame reads rows * rowBytes bytes with no check of its own, so this test has to
    // come before it.
    if (!ostrel::picture::withinPublished(m_lpBuffer, static_cast<std::size_t>(rows) * static_cast<std::size_t>(rowBytes))) {
        logGraphic("MakeCmdBuffer() m_iWidth/m_iHeight do not describe m_lpBuffer! m_iWidth=%d,m_iHeight=%d", m_iWidth,
                   m_iHeight);
        return 0;
    }
    ostrel::picture::Block block = ostrel::picture::allocateBlock(frame::rasterFrameLength(rowBytes, rows), 0);
    if (!block) return 0;
    const auto length = static_cast<int>(
        frame::writeRasterFrame(m_lpBuffer, rowBytes, static_cast<std::size_t>(rowBytes), rows,
                                frame::Polarity::ZeroIsBlack, block.get()));
    *out = block.release();
    logGraphic("MakeCmdBuffer() end. lstrlen=%d", length);
    return length;
}
