// Sending a prepared file (for example a sample receipt) to the printer unchanged.
#include <cerrno>
#include <cstdio>
#include <memory>

#include "device/command.h"
#include "device/log_text.h"
#include "ostrel.h"

using ostrel::logPrinter;

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose, and each later return closes the file.
struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The file goes out in pieces the size of the command buffer, so any size fits.
constexpr size_t kPieceSize = OSTREL_BUF_SIZE;

}  // namespace

extern "C" OSTREL_API int POS_Output_SendLocalFile(const char *path) {
    logPrinter("POS_Output_SendLocalFile() begin...");
    if (path == nullptr || path[0] == '\0') {
        logPrinter("POS_Output_SendLocalFile() (path==NULL)||(strlen(path)==0)!");
        return -1;
    }
    // Binary mode keeps Windows from translating line ends or stopping at a 0x1A byte in the
    // printer data.
    File file(std::fopen(path, "rb"));
    if (!file) {
        logPrinter("POS_Output_SendLocalFile() fopen() fail! path=%s,errno=%d", path, errno);
        return -2;
    }
    logPrinter("POS_Output_SendLocalFile() ready Kvex_serial_write(),path=%s", path);

    unsigned char piece[kPieceSize];
    long long sent = 0;
    for (;;) {
        // A short count means end of file or a read error, and ferror after the loop tells which.
        // A file of exactly two pieces takes a third read that returns 0, which the length test
        // keeps from being sent.
        size_t len = std::fread(piece, 1, sizeof piece, file.get());
        if (len > 0) {
            int ret = ostrel::sendBytes(piece, static_cast<int>(len));
            if (ret != static_cast<int>(len)) {
                logPrinter("POS_Output_SendLocalFile() Kvex_serial_write() fail! ret=%d,len=%zu,sent=%lld", ret, len,
                           sent);
                // Pieces before this one have already gone out, and sent counts only those.
                return -4;
            }
            sent += static_cast<long long>(len);
        }
        if (len < sizeof piece) break;
    }
    if (std::ferror(file.get())) {
        logPrinter("POS_Output_SendLocalFile() fread() fail! path=%s,errno=%d,sent=%lld", path, errno, sent);
        return -3;
    }
    logPrinter("POS_Output_SendLocalFile() Kvex_serial_write() Success! sent=%lld", sent);
    return 0;
}
