// Download images: one command that hands a whole picture to the printer under an image
// number, to be printed later by that number.
#include <cstring>
#include <utility>

#include "device/log_text.h"
#include "graphics/bmp_header.h"
#include "graphics/picture_rows.h"
#include "ostrel.h"

using ostrel::logGraphic;
namespace bmp = ostrel::bmp;
namespace picture = ostrel::picture;

namespace {

constexpr int kHeadSize = 7;

struct Layout {
    int height;
    int width;
    int stride;     // bytes per row in the BMP
    int realByte;   // bytes per row in the command: whole bytes, not 32-dot words
    int padBits;    // low bits of each row's last byte that lie past the width
    int length;
    int storedBytes;
};

Layout layoutOfValidatedPicture(const char *function) {
    Layout l{};
    l.height = m_iHeight;
    l.width = m_iWidth;
    l.stride = bmp::rowBytes(l.width);
    l.realByte = (l.width + 7) / 8;
    l.padBits = l.realByte * 8 - l.width;
    l.length = kHeadSize + l.height * l.realByte;
    l.storedBytes = l.height * l.stride;
    logGraphic("%s() BmpHeight=%d,width=%d,BmpHeight*width=%d,realbyte=%d,length=%d,pianpixel=%02x", function,
               l.height, l.stride, l.storedBytes, l.realByte, l.length, static_cast<unsigned>(l.padBits));
    return l;
}

void writeLowFirst(unsigned char *at, int value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Fills the command from the stored rows: top row first, 1 = black, the dots past the
// width cleared so that they print white.
void fillCommand(const char *function, unsigned char *command, const unsigned char *stored, const Layout &l,
                 int number) {
    for (int j = 0; j < l.height; ++j) {
        const unsigned char *source = stored + static_cast<std::size_t>(j) * static_cast<std::size_t>(l.stride);
        unsigned char *target = command + kHeadSize + static_cast<std::size_t>(l.height - 1 - j) * l.realByte;
        for (int i = 0; i < l.realByte; ++i) target[i] = static_cast<unsigned char>(~source[i]);
    }
    logGraphic("%s() strdata OK! j=%d,i=%d", function, l.height, l.realByte);
    command[0] = 0x1B;
    command[1] = 0xFE;
    command[2] = static_cast<unsigned char>(number & 0xFF);
    writeLowFirst(command + 3, l.realByte);
    writeLowFirst(command + 5, l.height);
    if (l.padBits != 0) {
        const auto keep = static_cast<unsigned char>(0xFF << l.padBits);
        for (int row = 0; row < l.height; ++row) command[kHeadSize + (row + 1) * l.realByte - 1] &= keep;
    }
}

int publish(const char *function, picture::Block command, int length) {
    m_lpBuffer = command.release();
    picture::notePublished(m_lpBuffer, static_cast<std::size_t>(length));
    logGraphic("%s() end. length=%d", function, length);
    return length;
}

}  // namespace

extern "C" {

OSTREL_API int InitDownloadImage(const char *path, int number) {
    logGraphic("InitDownloadImage() begin...");
    if (path == nullptr) {
        logGraphic("InitDownloadImage() path=NULL!");
        return -1;
    }
    picture::File file(std::fopen(path, "rb"));
    if (!file) {
        logGraphic("InitDownloadImage() rb fopen() fail! hFile==NULL path=%s", path);
        return -2;
    }
    logGraphic("InitDownloadImage() rb fopen() OK! path=%s", path);
    int length = ValidBMP(file.get());
    if (length <= 0) {
        logGraphic("InitDownloadImage() ValidBMP() fail! iLength=%d", length);
        return -3;
    }
    // The file loader learns no offset from ValidBMP (the stream already stands at the rows).
    logGraphic("InitDownloadImage() ValidBMP() OK! iLength=%d,dataOffset=%d", length, 0);
    const Layout l = layoutOfValidatedPicture("InitDownloadImage");
    picture::Block command = picture::allocateBlock(static_cast<std::size_t>(l.length), 0);
    picture::Block stored = picture::allocateBlock(static_cast<std::size_t>(l.storedBytes), 0);
    if (!command || !stored) {
        logGraphic("InitDownloadImage() malloc() fail! length=%d,BmpHeight*width=%d", l.length, l.storedBytes);
        return -5;
    }
    int got = static_cast<int>(std::fread(stored.get(), 1, static_cast<std::size_t>(l.storedBytes), file.get()));
    if (got < l.storedBytes) {
        logGraphic("InitDownloadImage() fread() fail! BmpHeight*width=%d,ret=%d", l.storedBytes, got);
        return -4;
    }
    file.reset();
    logGraphic("InitDownloadImage() lpBuffer fread() OK! BmpHeight*width=%d", l.storedBytes);
    fillCommand("InitDownloadImage", command.get(), stored.get(), l, number);
    return publish("InitDownloadImage", std::move(command), l.length);
}

OSTREL_API int InitUserBMPDownloadImage(const unsigned char *bitmap, int number) {
    logGraphic("InitUserBMPDownloadImage() begin...");
    if (bitmap == nullptr) {
        logGraphic("InitUserBMPDownloadImage() path=NULL!");
        return -1;
    }
    int dataOffset = 0;
    int length = ValidUserBMP(bitmap, &dataOffset);
    if (length <= 0) {
        logGraphic("InitUserBMPDownloadImage() ValidUserBMP() fail! iLength=%d", length);
        return -2;
    }
    logGraphic("InitUserBMPDownloadImage() ValidUserBMP() OK! iLength=%d,dataOffset=%d", length, dataOffset);
    const Layout l = layoutOfValidatedPicture("InitUserBMPDownloadImage");
    picture::Block command = picture::allocateBlock(static_cast<std::size_t>(l.length), 0);
    if (!command) {
        logGraphic("InitUserBMPDownloadImage() malloc() fail! length=%d", l.length);
        return -3;
    }
    // The caller's bytes hold the whole file, so the rows are read where they lie.
    logGraphic("InitUserBMPDownloadImage() lpBuffer memcpy OK! dataOffset=%d,BmpHeight=%d,width=%d,BmpHeight*width=%d",
               dataOffset, l.height, l.stride, l.storedBytes);
    fillCommand("InitUserBMPDownloadImage", command.get(), bitmap + dataOffset, l, number);
    return publish("InitUserBMPDownloadImage", std::move(command), l.length);
}

}  // extern "C"
