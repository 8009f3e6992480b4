// rastertomtxr410: the CUPS filter of the MTX-R410. CUPS starts it as
//   rastertomtxr410 job user title copies options [file]
// with 8-bit grey (or 1-bit) raster pages on standard input (or in the file), dithers the
// grey with the SDK's ditherer, and sends what it writes to standard output to the printer.
// It prints the copies itself, and tells CUPS each page it sent ("PAGE:" lines) for the
// job's accounting.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cups_raster_job.h"

namespace {

// More copies than this are taken for a typing slip.
constexpr long kMaxCopies = 999;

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

// What the SDK writes on standard output (its complaints about its diagnostic log) goes
// to CUPS's log as DEBUG lines: each complete line gets the prefix.
struct DebugLines {
    std::string pending;
};

ssize_t writeDebugLines(void *cookie, const char *text, std::size_t size) {
    auto *lines = static_cast<DebugLines *>(cookie);
    lines->pending.append(text, size);
    std::size_t end = 0;
    while ((end = lines->pending.find('\n')) != std::string::npos) {
        std::string line = lines->pending.substr(0, end);
        lines->pending.erase(0, end + 1);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        std::fprintf(stderr, "DEBUG: %s\n", line.c_str());
    }
    return static_cast<ssize_t>(size);
}

int closeDebugLines(void *cookie) {
    auto *lines = static_cast<DebugLines *>(cookie);
    if (!lines->pending.empty()) std::fprintf(stderr, "DEBUG: %s\n", lines->pending.c_str());
    lines->pending.clear();
    return 0;
}

int copiesOf(const char *text) {
    char *end = nullptr;
    errno = 0;
    const long copies = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || copies < 1) return 1;
    return static_cast<int>(copies > kMaxCopies ? kMaxCopies : copies);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
        return 1;
    }
    // A printer connection that closes early is a failed write with its message, not a
    // silent death by signal.
    ::signal(SIGPIPE, SIG_IGN);
    int input = STDIN_FILENO;
    if (argc == 7) {
        input = ::open(argv[6], O_RDONLY | O_CLOEXEC);
        if (input < 0) {
            std::fprintf(stderr, "ERROR: Cannot open %s: %s\n", argv[6], std::strerror(errno));
            return 1;
        }
    }
    // The printer's bytes keep standard output's descriptor to themselves; the C stream
    // stdout, which the SDK writes its complaints to, becomes CUPS's DEBUG lines.
    std::fflush(stdout);
    const int printer = ::dup(STDOUT_FILENO);
    static DebugLines debugLines;
    FILE *const debug = ::fopencookie(&debugLines, "w", {nullptr, &writeDebugLines, nullptr, &closeDebugLines});
    if (printer < 0 || debug == nullptr || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "ERROR: Cannot set up the output: %s\n", std::strerror(errno));
        return 1;
    }
    stdout = debug;

    const mtxfilter::ByteSource source = [input](unsigned char *bytes, std::size_t count) -> ssize_t {
        for (;;) {
            const ssize_t got = ::read(input, bytes, count);
            if (got >= 0 || errno != EINTR) return got;
        }
    };
    const mtxfilter::ByteSink sink = [printer](const unsigned char *bytes, std::size_t count) {
        return writeAll(printer, bytes, count);
    };
    const mtxfilter::PageSent pageSent = [](int page) { std::fprintf(stderr, "PAGE: %d 1\n", page); };
    const mtxfilter::JobResult result = mtxfilter::convertJob(source, sink, copiesOf(argv[4]), pageSent);
    std::fflush(stdout);
    if (!result.ok) {
        std::fprintf(stderr, "ERROR: %s\n", result.error.c_str());
        return 1;
    }
    std::fprintf(stderr, "INFO: %d page(s) sent to the printer\n", result.pages);
    return 0;
}
