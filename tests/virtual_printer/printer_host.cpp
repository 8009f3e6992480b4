/*
 * Runs a virtual printer server on a background thread and collects what it reports for the test
 * thread. The constructor settles the folder, the address and the options, and serve() attaches
 * the report callback and starts the thread. stop() destroys the server and start() builds another
 * from the kept options. The callback fills reports_ and pages_ under mutex_, and waitForPage()
 * sleeps on changed_ until enough pages are there.
 */
#include "printer_host.h"

#include <png.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace vp::test {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::vector<PrintedPage> printStream(std::string_view stream) {
    VirtualPrinter printer;
    printer.feed(bytesOf(stream));
    printer.endOfInput();
    return printer.takePages();
}

PrinterHost::PrinterHost(ServerOptions options) {
    // The process id separates test programs running at once, the counter separates hosts within
    // one program.
    static int serial = 0;
    folder_ = "/tmp/vp-host-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    options.outputDir = folder_;
    options.controlOnStdin = false;
    if (options.controlSocket.empty()) options.controlSocket = folder_ + "/control.sock";
    options.port = 9100;
    options.printer.settingsFile = folder_ + "/settings.conf";
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> octet(1, 254);
    // A runtime_error from the Server constructor counts as a taken address. After the loop
    // options.bindAddress holds the pick that worked.
    for (int attempt = 0; attempt < 200 && !server_; ++attempt) {
        options.bindAddress = "127." + std::to_string(octet(pick)) + "." + std::to_string(octet(pick)) + "." + std::to_string(octet(pick));
        try {
            server_ = std::make_unique<Server>(options);
        } catch (const std::runtime_error &) {
            // address taken: try another
        }
    }
    if (!server_) throw std::runtime_error("no free loopback address for the virtual printer");
    address_ = options.bindAddress;
    // The kept options include the bound address, which is how start() returns to it.
    options_ = std::move(options);
    serve();
}

void PrinterHost::serve() {
    // Attached before the thread starts, so run() has a receiver from its first report.
    server_->onReport([this](const std::string &line) {
        {
            std::lock_guard lock(mutex_);
            reports_.push_back(line);
            // "receipt: /a/1.png" is stored in pages_ as "/a/1.png".
            for (std::string_view prefix : {"receipt: ", "label: "}) {
                if (line.starts_with(prefix)) pages_.push_back(line.substr(prefix.size()));
            }
        }
        changed_.notify_all();
    });
    thread_ = std::thread([this] { server_->run(); });
}

// The thread uses server_, so it must be joined before the reset. A null server_ then tells the
// destructor that nothing is left to stop.
void PrinterHost::stop() {
    server_->stop();
    thread_.join();
    server_.reset();
}

// Call only after stop(): assigning to a thread that is still joinable ends the program.
void PrinterHost::start() {
    server_ = std::make_unique<Server>(options_);
    serve();
}

PrinterHost::~PrinterHost() {
    if (server_) stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string PrinterHost::waitForPage(std::size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate also counts pages reported before the call. A timeout gives an empty string.
    if (!changed_.wait_for(lock, timeout, [&] { return pages_.size() >= n; })) return {};
    return pages_[n - 1];
}

std::vector<std::string> PrinterHost::reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

std::string PrinterHost::control(const std::string &line) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", options_.controlSocket.c_str());
    std::string reply;
    // A failed connect or send leaves the reply empty.
    if (connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0) {
        const std::string request = line + "\n";
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char c = 0;
            while (recv(fd, &c, 1, 0) == 1 && c != '\n') reply.push_back(c);
        }
    }
    close(fd);
    return reply;
}

PngImage readPng(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read " + path);
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) throw std::runtime_error("cannot decode " + path);
    PngImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.dots.resize(grey.size());
    // Grey 127 becomes black (1), 128 white (0).
    for (std::size_t i = 0; i < grey.size(); ++i) out.dots[i] = grey[i] < 128 ? 1 : 0;
    return out;
}

}  // namespace vp::test
