// The printer's built-in web server: its settings page at "/" and the setup page
// /setnetwork.htm that stores new network settings. It serves from a thread of its own,
// so the print port goes on working while a page is served.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "virtual_printer/virtual_printer.h"

namespace vp {

class WebServer {
public:
    // Listens on address:port (0 picks a free port); throws std::runtime_error. `report`
    // is called from the server's thread with one line per stored change.
    WebServer(VirtualPrinter &printer, const std::string &address, int port,
              std::function<void(const std::string &)> report);
    ~WebServer();
    WebServer(const WebServer &) = delete;
    WebServer &operator=(const WebServer &) = delete;

    // "address:port".
    const std::string &endpoint() const { return endpoint_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string endpoint_;
};

}  // namespace vp
