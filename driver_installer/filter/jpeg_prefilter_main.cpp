// mtxr410-jpegtojfif: the MTX-R410 driver's pre-filter for JPEG pictures (jpeg_to_jfif.h).
// CUPS starts it as
//   mtxr410-jpegtojfif job user title copies options [file]
// with the picture on standard input (or in the file), and hands what it writes to its own
// picture filters.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "jpeg_to_jfif.h"

namespace {

// A picture larger than this is taken for something else: the print path holds it whole.
constexpr std::size_t kMaxPictureBytes = std::size_t{256} << 20;

int fail(const std::string &message) {
    std::fprintf(stderr, "ERROR: %s\n", message.c_str());
    return 1;
}

bool readAll(int fd, std::vector<std::uint8_t> &bytes) {
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxPictureBytes) {
            errno = EFBIG;
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

bool writeAll(int fd, const std::vector<std::uint8_t> &bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        at += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s job user title copies options [file]\n", argc > 0 ? argv[0] : "mtxr410-jpegtojfif");
        return 1;
    }
    int input = STDIN_FILENO;
    if (argc == 7 && (input = ::open(argv[6], O_RDONLY | O_CLOEXEC)) < 0) {
        return fail(std::string("cannot open the picture: ") + std::strerror(errno));
    }
    std::vector<std::uint8_t> jpeg;
    if (!readAll(input, jpeg)) return fail(std::string("cannot read the picture: ") + std::strerror(errno));
    if (const std::string problem = mtxfilter::jpegProblem(jpeg); !problem.empty()) return fail(problem);
    if (!writeAll(STDOUT_FILENO, mtxfilter::withLeadingAppSegment(jpeg))) {
        return fail(std::string("cannot pass the picture on: ") + std::strerror(errno));
    }
    return 0;
}
