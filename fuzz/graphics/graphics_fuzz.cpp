// Feeds arbitrary bytes, as a file, to the BMP file readers and loaders and to the CPCL
// graphics command; when the headers describe a usable picture, also to the memory loaders,
// with the bytes padded to the whole file those loaders are promised.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ostrel.h"

namespace {

std::string gPicturePath;

// Caps the padding of memory pictures so that one input cannot ask for a huge block.
constexpr std::size_t kMaxPaddedSize = std::size_t{1} << 24;

std::int32_t int32At(const std::uint8_t *bytes) {
    std::uint32_t value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<std::int32_t>(value);
}

void releasePicture() {
    std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

bool writePicture(const std::uint8_t *data, std::size_t size) {
    std::FILE *file = std::fopen(gPicturePath.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// InitBmpFile and InitDownloadImage run ValidBMP on the stream themselves.
void runFileReaders() {
    GetValidBMPFileSize(gPicturePath.c_str());
    if (InitBmpFile(gPicturePath.c_str()) == 0) {
        unsigned char *frame = nullptr;
        if (MakeCmdBuffer(&frame) > 0) std::free(frame);
    }
    releasePicture();
    InitDownloadImage(gPicturePath.c_str(), 1);
    releasePicture();
    // No port is open: the command is built and logged, then its send fails.
    CPCL_PrintBMP(0, 0, 0, gPicturePath.c_str());
}

// The whole file a memory loader may read for these headers, or 0 when the headers do
// not describe a picture the loaders take.
std::size_t wholeFileSize(const std::uint8_t *data, std::size_t size) {
    if (size < 54 || data[0] != 'B' || data[1] != 'M') return 0;
    const std::int32_t offset = int32At(data + 10);
    const std::int32_t width = int32At(data + 18);
    const std::int32_t height = int32At(data + 22);
    if (offset < 0 || width < 1 || width > OSTREL_BMP_MAX_SIDE || height < 1 || height > OSTREL_BMP_MAX_SIDE) return 0;
    const std::size_t rows = static_cast<std::size_t>(height) * static_cast<std::size_t>((width + 31) / 32 * 4);
    const std::size_t needed = static_cast<std::size_t>(offset) + rows;
    return needed > kMaxPaddedSize ? 0 : std::max(needed, size);
}

void runMemoryReaders(const std::uint8_t *data, std::size_t size) {
    const std::size_t whole = wholeFileSize(data, size);
    if (whole == 0) return;
    std::vector<std::uint8_t> file(data, data + size);
    file.resize(whole, 0);
    // The loaders run ValidUserBMP themselves.
    GetUserDownLoadBMPSize(file.data());
    InitUserBMP(file.data());
    releasePicture();
    InitUserBMPDownloadImage(file.data(), 2);
    releasePicture();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    static char dir[] = "/tmp/ostrel-graphics-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    gPicturePath = std::string(dir) + "/picture.bmp";
    std::atexit([] {
        unlink(gPicturePath.c_str());
        rmdir(dir);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (!writePicture(data, size)) return 0;
    runFileReaders();
    runMemoryReaders(data, size);
    return 0;
}
