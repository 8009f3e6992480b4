// Serves one virtual printer over TCP and a pseudo-terminal, with the control interface
// on standard input and, optionally, a local socket. Finished pages are saved in the
// output folder and their PNG paths reported.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "virtual_printer/virtual_printer.h"

namespace vp {

// The print buffer of a printer that paces its paper: the receive buffer size common to
// 80 mm receipt printers.
inline constexpr std::size_t kPrintBufferBytes = 4096;

struct ServerOptions {
    bool tcp = true;
    std::string bindAddress = "127.0.0.1";
    int port = 9100;
    // The printer's web page (settings at "/", /setnetwork.htm to change them) on this
    // port of the bind address; 0 picks a free one; none when empty.
    std::optional<int> httpPort;
    bool pty = false;
    std::string outputDir = "vp-output";
    // Input that pauses this long ends the receipt in progress.
    std::chrono::milliseconds quietPeriod{2000};
    // A TCP connection on which nothing arrives this long is closed, so that a client
    // that went silent does not keep the printer from everyone else; zero for never.
    std::chrono::milliseconds idleTimeout{90000};
    // Paper speed in mm/s; 0 prints everything the moment it arrives. Above 0 the printer
    // holds what waits for the paper in a print buffer of kPrintBufferBytes and reads no
    // more while that is full, answering real-time requests as they are read.
    int paperSpeed = 0;
    // Control lines from standard input, while it is a terminal and the printer its
    // foreground job (terminal_input.h).
    bool controlOnStdin = true;
    std::string controlSocket;  // path of a local socket for control lines; empty for none
    PrinterOptions printer;
};

class Server {
public:
    // Opens the listening socket and the pseudo-terminal; throws std::runtime_error.
    explicit Server(ServerOptions options);
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // "address:port" of the TCP listener, empty without one.
    std::string tcpEndpoint() const;
    // "address:port" of the web page, empty without one.
    std::string httpEndpoint() const;
    // Path of the pseudo-terminal's slave side, empty without one.
    std::string ptyPath() const;

    // Called with each line the server reports ("receipt: PATH", "serial line: ...",
    // "network settings: ..."), from the serving thread or the web page's.
    void onReport(std::function<void(const std::string &)> report);

    // Serves until stop() or a "quit" control command.
    void run();
    // Safe from another thread and from a signal handler.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vp
