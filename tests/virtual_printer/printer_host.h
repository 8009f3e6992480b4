// The virtual printer served on TCP port 9100 of a free loopback address of its own, in a
// thread of the test, with its pages and settings in a private folder. With
// options.httpPort set (0 for a free port) it serves its web page on that address too.
// stop() and start() switch it off and on again on the same address, as a technician
// restarts a printer under a running tool.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/server.h"
#include "virtual_printer/virtual_printer.h"

namespace vp::test {

Bytes bytesOf(std::string_view text);
// Feeds the whole stream to a fresh printer, ends the input and returns every page.
std::vector<PrintedPage> printStream(std::string_view stream);

class PrinterHost {
public:
    explicit PrinterHost(ServerOptions options = {});
    ~PrinterHost();

    const std::string &address() const { return address_; }
    // "address:port" of the web page, empty without one.
    std::string webAddress() const { return server_->httpEndpoint(); }
    std::string settingsFile() const { return folder_ + "/settings.conf"; }
    Server &server() { return *server_; }
    // Ends the printer: its connections close and its address refuses new ones. The
    // stored settings and the pages reported so far stay.
    void stop();
    // Serves again on the same address, as a printer that was just switched on.
    void start();
    // Waits for the n-th reported page (1-based) and returns its PNG path.
    std::string waitForPage(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<std::string> reports() const;
    // Runs one control line (paper out, cover open, ...) and returns the printer's reply,
    // once the printer has acted on it.
    std::string control(const std::string &line);

private:
    void serve();

    ServerOptions options_;
    std::string address_;
    std::string folder_;
    std::unique_ptr<Server> server_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> reports_;
    std::vector<std::string> pages_;
    std::thread thread_;
};

// Decodes a PNG file written by the printer into dots (1 black).
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;
    bool black(int x, int y) const { return dots[static_cast<std::size_t>(y * width + x)] != 0; }
};
PngImage readPng(const std::string &path);

}  // namespace vp::test
