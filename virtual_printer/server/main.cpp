// mtx_virtual_printer: serves the virtual MTX-R410 on TCP and a pseudo-terminal.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "server/server.h"

namespace {

// Printed whole in two cases: on standard output with exit code 0 for --help, and on standard
// error after the message with exit code 2 for a bad command line. The options and defaults in it
// are plain text, so a change in parse() or in the defaults of ServerOptions has to be repeated
// here by hand.
constexpr std::string_view kUsage = R"(usage: mtx_virtual_printer [options]

Serves a virtual MTX-R410 receipt printer. Each receipt (up to a cut, or up to a quiet
period) is saved as PNG, with a transcript (.txt) and the raw bytes (.bin) beside it.

Transports:
  --bind ADDRESS          IPv4 address to listen on (default 127.0.0.1)
  --port N                TCP port (default 9100; 0 picks a free one)
  --no-tcp                no TCP listener
  --http-port N           also serve the printer's web page (network settings) on this
                          port of the bind address (0 picks a free one; default none)
  --pty                   also serve a pseudo-terminal; its path is printed
  --idle-timeout-ms N     close a TCP connection silent this long (default 90000; 0 never)
Output:
  --output DIR            folder for the pages (default ./vp-output)
  --quiet-ms N            a pause this long ends the receipt (default 2000)
  --paper-speed MM_PER_S  print at this pace, with a 4 KiB print buffer (default 0:
                          at once)
  --settings FILE         stored printer settings (default DIR/settings.conf)
  --font-dir DIR          folder of DejaVuSansMono.ttf (default the system's)
Simulated state at start:
  --drawer-open  --cover-open  --paper ok|near-end|out
  --cutter-error  --recoverable-error  --unrecoverable-error
  --drawer-close-ms N     an opened drawer closes after N ms (default 3000; 0 never)
Control (one command per line; "help" lists them):
  --control-socket PATH   also take control lines on this local socket
  --no-stdin-control      do not read control lines from standard input (read only
                          while it is a terminal with the printer in its foreground)
)";

// Lets the signal handler, which is given nothing but the signal number, reach the server. main()
// sets it once the server is built, before the handlers are installed, and clears it when run()
// returns; while it is null the handler does nothing.
vp::Server *runningServer = nullptr;

// Runs in signal context, where few calls are allowed. Server::stop() just writes one byte to a
// pipe, which is permitted there; printing, locking or allocating memory here would not be.
void stopOnSignal(int) {
    if (runningServer) runningServer->stop();
}

// std::exit() does not run the destructors of local objects, so this is for the time before the
// server exists: its destructor removes the control socket.
[[noreturn]] void usageError(const std::string &message) {
    std::cerr << "mtx_virtual_printer: " << message << "\n" << kUsage;
    std::exit(2);
}

// Accepts whole decimal numbers from 0 to 100000000, so the cast to int cannot overflow. The end
// pointer must stand on the terminator: "12x" stops at the x and is refused. Empty text needs its
// own test, because strtol() then also leaves the pointer on the terminator.
int number(const std::string &text, const std::string &option) {
    char *end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 100000000) usageError("bad number for " + option + ": " + text);
    return static_cast<int>(value);
}

vp::ServerOptions parse(int argc, char **argv) {
    vp::ServerOptions options;
    std::string settingsFile;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Takes the next argument and steps i past it, so that the loop does not read it as an
        // option. Call it at most once per option: for "--port 9200" i moves on to 9200, and the
        // loop's ++i then goes to what follows.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(option + " needs a value");
            return argv[++i];
        };
        vp::SimulatedStatus &status = options.printer.status;
        if (option == "--help" || option == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (option == "--bind") options.bindAddress = value();
        else if (option == "--port") options.port = number(value(), option);
        else if (option == "--http-port") options.httpPort = number(value(), option);
        else if (option == "--idle-timeout-ms") options.idleTimeout = std::chrono::milliseconds(number(value(), option));
        else if (option == "--no-tcp") options.tcp = false;
        else if (option == "--pty") options.pty = true;
        else if (option == "--output") options.outputDir = value();
        else if (option == "--quiet-ms") options.quietPeriod = std::chrono::milliseconds(number(value(), option));
        else if (option == "--paper-speed") options.paperSpeed = number(value(), option);
        else if (option == "--settings") settingsFile = value();
        else if (option == "--font-dir") options.printer.fontDir = value();
        else if (option == "--drawer-close-ms") options.printer.drawerCloseDelay = std::chrono::milliseconds(number(value(), option));
        else if (option == "--control-socket") options.controlSocket = value();
        else if (option == "--no-stdin-control") options.controlOnStdin = false;
        else if (option == "--drawer-open") status.drawerOpen = true;
        else if (option == "--cover-open") status.coverOpen = true;
        else if (option == "--cutter-error") status.cutterError = true;
        else if (option == "--recoverable-error") status.recoverableError = true;
        else if (option == "--unrecoverable-error") status.unrecoverableError = true;
        else if (option == "--paper") {
            std::string paper = value();
            if (paper == "ok") status.paper = vp::PaperState::Ok;
            else if (paper == "near-end") status.paper = vp::PaperState::NearEnd;
            else if (paper == "out") status.paper = vp::PaperState::Out;
            else usageError("--paper takes ok, near-end or out");
        } else usageError("unknown option " + option);
    }
    // number() lets larger values through, and listenTcp() casts the port to 16 bits: 70000 would
    // quietly become 4464.
    if (options.port > 65535) usageError("--port must be 0-65535");
    if (options.httpPort && *options.httpPort > 65535) usageError("--http-port must be 0-65535");
    if (!options.tcp && !options.pty) usageError("--no-tcp needs --pty");
    // Settled after the loop, so that the default follows --output wherever it stands on the
    // command line: "--output out" alone gives out/settings.conf.
    options.printer.settingsFile = settingsFile.empty() ? options.outputDir + "/settings.conf" : settingsFile;
    return options;
}

}  // namespace

int main(int argc, char **argv) {
    vp::ServerOptions options = parse(argc, argv);
    try {
        vp::Server server(options);
        runningServer = &server;
        struct sigaction action {};
        action.sa_handler = stopOnSignal;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        // writeAll() uses plain write() on sockets; with SIGPIPE at its default, a client that has
        // gone would end the whole process instead of making the write fail.
        signal(SIGPIPE, SIG_IGN);
        // A read of the terminal just after the shell put the printer in the background
        // fails instead of stopping it.
        signal(SIGTTIN, SIG_IGN);
        std::cout << "output folder: " << options.outputDir << std::endl;
        if (!server.tcpEndpoint().empty()) std::cout << "listening on " << server.tcpEndpoint() << std::endl;
        if (!server.httpEndpoint().empty()) std::cout << "web page on http://" << server.httpEndpoint() << "/" << std::endl;
        if (!server.ptyPath().empty()) std::cout << "serial port: " << server.ptyPath() << std::endl;
        server.run();
        runningServer = nullptr;
    } catch (const std::exception &error) {
        std::cerr << "mtx_virtual_printer: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
