// rastertomtxr410: the CUPS filter of the MTX-R410. CUPS starts it as
//   rastertomtxr410 job user title copies options [file]
// with 1-bit raster pages on standard input (or in the file) and sends what it writes to
// standard output to the printer.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "raster_job.h"

namespace {

bool writeAll(int fd, const unsigned char *bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
        return 1;
    }
    int input = STDIN_FILENO;
    if (argc == 7) {
        input = ::open(argv[6], O_RDONLY | O_CLOEXEC);
        if (input < 0) {
            std::fprintf(stderr, "ERROR: Cannot open %s: %s\n", argv[6], std::strerror(errno));
            return 1;
        }
    }
    // The printer's bytes keep standard output to themselves: the SDK reports problems with
    // its diagnostic log on standard output, and those lines go to CUPS's log instead.
    std::fflush(stdout);
    const int printer = ::dup(STDOUT_FILENO);
    if (printer < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "ERROR: Cannot set up the output: %s\n", std::strerror(errno));
        return 1;
    }

    const mtxfilter::ByteSource source = [input](unsigned char *bytes, std::size_t count) -> ssize_t {
        for (;;) {
            const ssize_t got = ::read(input, bytes, count);
            if (got >= 0 || errno != EINTR) return got;
        }
    };
    const mtxfilter::ByteSink sink = [printer](const unsigned char *bytes, std::size_t count) {
        return writeAll(printer, bytes, count);
    };
    const mtxfilter::JobResult result = mtxfilter::convertJob(source, sink);
    if (!result.ok) {
        std::fprintf(stderr, "ERROR: %s\n", result.error.c_str());
        return 1;
    }
    std::fprintf(stderr, "INFO: %d page(s) sent to the printer\n", result.pages);
    return 0;
}
