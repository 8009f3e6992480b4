// rastertomtxr410: the CUPS filter of the MTX-R410. CUPS starts it as
//   rastertomtxr410 job user title copies options [file]
// with 8-bit grey (or 1-bit) raster pages on standard input (or in the file), dithers the
// grey with the SDK's ditherer, and sends what it writes to standard output to the printer.
// It prints the copies itself, and tells CUPS each page it sent ("PAGE:" lines) for the
// job's accounting.
// A PDF job comes to it as the PDF itself: it renders the job through CUPS's pdftopdf and
// gstoraster on a page as long as the document (document_page.h), not the roll's 5 m.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cups_raster_job.h"
#include "document_page.h"

extern char **environ;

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

// Starts `program` with `arguments`, its standard input and output on the descriptors
// given, the environment's variables in `overrides` replaced; -1 when it cannot start.
pid_t start(const std::string &program, const std::vector<std::string> &arguments, int in, int out,
            const std::vector<std::string> &overrides) {
    std::vector<std::string> environment = overrides;
    for (char **variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        bool replaced = false;
        for (const std::string &override : overrides) {
            replaced = replaced || entry.compare(0, override.find('=') + 1, override, 0, override.find('=') + 1) == 0;
        }
        if (!replaced) environment.push_back(entry);
    }
    std::vector<char *> argv, envp;
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string &entry : environment) envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

bool succeeded(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string outputOf(const std::vector<std::string> &arguments) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t pid = start(arguments[0], arguments, -1, fds[1], {});
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (pid < 0 || !succeeded(pid)) return {};
    return text;
}

// The PDF job rendered to raster: pdftopdf and gstoraster started on the file, the page
// size the document's own on a roll page size; their raster on the returned descriptor.
int renderPdf(char **argv, const std::string &file, std::vector<pid_t> &children) {
    std::string options = argv[5];
    std::string ppdText;
    if (const char *ppd = std::getenv("PPD")) {
        std::ifstream in(ppd, std::ios::binary);
        ppdText.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (const auto roll = mtxfilter::rollWidthOf(mtxfilter::requestedPageSize(options, ppdText))) {
        const std::vector<mtxfilter::PageExtent> pages =
            mtxfilter::pageExtentsOf(outputOf({"pdfinfo", "-f", "1", "-l", "1000000", file}));
        if (!pages.empty()) {
            char size[64];
            std::snprintf(size, sizeof size, "Custom.%.2fx%.2f", *roll, mtxfilter::pageLengthFor(*roll, pages));
            std::fprintf(stderr, "DEBUG: the document's page: %s\n", size);
            options = mtxfilter::optionsWithPageSize(options, size);
        }
    }
    const char *serverBin = std::getenv("CUPS_SERVERBIN");
    const std::string filters = std::string(serverBin != nullptr ? serverBin : "/usr/lib/cups") + "/filter/";
    int pdf[2], raster[2];
    if (::pipe2(pdf, O_CLOEXEC) != 0) return -1;
    if (::pipe2(raster, O_CLOEXEC) != 0) return -1;
    const pid_t pdftopdf = start(filters + "pdftopdf", {"pdftopdf", argv[1], argv[2], argv[3], "1", options, file}, -1,
                                 pdf[1], {"CONTENT_TYPE=application/pdf", "FINAL_CONTENT_TYPE=application/vnd.cups-raster"});
    ::close(pdf[1]);
    const pid_t gstoraster =
        start(filters + "gstoraster", {"gstoraster", argv[1], argv[2], argv[3], "1", options}, pdf[0], raster[1],
              {"CONTENT_TYPE=application/vnd.cups-pdf", "FINAL_CONTENT_TYPE=application/vnd.cups-raster"});
    ::close(pdf[0]);
    ::close(raster[1]);
    for (pid_t child : {pdftopdf, gstoraster}) {
        if (child > 0) children.push_back(child);
    }
    if (pdftopdf < 0 || gstoraster < 0) {
        ::close(raster[0]);
        return -1;
    }
    return raster[0];
}

// A PDF on standard input goes to a file of its own: pdfinfo and pdftopdf read files.
std::string spoolInput(int input, const unsigned char *head, std::size_t headSize) {
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/mtxr410-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return {};
    bool ok = writeAll(fd, head, headSize);
    unsigned char buffer[65536];
    for (ssize_t got; ok && (got = ::read(input, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        ok = got > 0 && writeAll(fd, buffer, static_cast<std::size_t>(got));
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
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
    // Close-on-exec: the PDF path's renderers get no hold on the printer.
    const int printer = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    static DebugLines debugLines;
    FILE *const debug = ::fopencookie(&debugLines, "w", {nullptr, &writeDebugLines, nullptr, &closeDebugLines});
    if (printer < 0 || debug == nullptr || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "ERROR: Cannot set up the output: %s\n", std::strerror(errno));
        return 1;
    }
    stdout = debug;

    // The stream's first bytes tell a PDF from raster.
    unsigned char head[5];
    std::size_t headSize = 0;
    while (headSize < sizeof head) {
        const ssize_t got = ::read(input, head + headSize, sizeof head - headSize);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        headSize += static_cast<std::size_t>(got);
    }
    std::vector<pid_t> children;
    std::string spooled;
    if (headSize == sizeof head && std::memcmp(head, "%PDF-", sizeof head) == 0) {
        const std::string file = argc == 7 ? std::string(argv[6]) : (spooled = spoolInput(input, head, headSize));
        const int raster = file.empty() ? -1 : renderPdf(argv, file, children);
        if (raster < 0) {
            std::fprintf(stderr, "ERROR: Cannot render the PDF: %s\n", std::strerror(errno));
            for (pid_t child : children) succeeded(child);
            if (!spooled.empty()) ::unlink(spooled.c_str());
            return 1;
        }
        if (input != STDIN_FILENO) ::close(input);
        input = raster;
        headSize = 0;
    }
    std::size_t headAt = 0;
    std::size_t rasterRead = 0;
    const mtxfilter::ByteSource source = [input, &head, &headAt, headSize, &rasterRead](
                                             unsigned char *bytes, std::size_t count) -> ssize_t {
        if (headAt < headSize) {
            const std::size_t n = std::min(count, headSize - headAt);
            std::memcpy(bytes, head + headAt, n);
            headAt += n;
            return static_cast<ssize_t>(n);
        }
        for (;;) {
            const ssize_t got = ::read(input, bytes, count);
            if (got > 0) rasterRead += static_cast<std::size_t>(got);
            if (got >= 0 || errno != EINTR) return got;
        }
    };
    const mtxfilter::ByteSink sink = [printer](const unsigned char *bytes, std::size_t count) {
        return writeAll(printer, bytes, count);
    };
    const mtxfilter::PageSent pageSent = [](int page) { std::fprintf(stderr, "PAGE: %d 1\n", page); };
    const mtxfilter::JobResult result = mtxfilter::convertJob(source, sink, copiesOf(argv[4]), pageSent);
    std::fflush(stdout);
    // What the page cost: the rows rendered, in bytes.
    std::fprintf(stderr, "DEBUG: raster read: %zu bytes\n", rasterRead + headSize);
    // The renderers' ends: a failed one is the job's failure.
    ::close(input);
    bool rendered = true;
    for (pid_t child : children) rendered = succeeded(child) && rendered;
    if (!spooled.empty()) ::unlink(spooled.c_str());
    if (result.ok && !rendered) {
        std::fprintf(stderr, "ERROR: The PDF could not be rendered\n");
        return 1;
    }
    if (!result.ok) {
        std::fprintf(stderr, "ERROR: %s\n", result.error.c_str());
        return 1;
    }
    std::fprintf(stderr, "INFO: %d page(s) sent to the printer\n", result.pages);
    return 0;
}
