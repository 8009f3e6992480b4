/*
 * Runs the printer's event loop, which polls the TCP listener or its one client, the
 * pseudo-terminal, the control inputs and a wake-up pipe, and hands what arrives to the printer
 * model. Without a paper speed the bytes go straight into the printer; with one they are split
 * into commands, real-time requests are answered at once and the rest queue until the simulated
 * paper has moved far enough. Replies return to the descriptor the bytes came from, and printed
 * pages are saved in the output folder. Quiet, idle, paper and status deadlines bound each wait.
 */
#include "server/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <utility>
#include <stdexcept>
#include <vector>

#include "decoder/decoder.h"
#include "server/control_protocol.h"
#include "server/line_settings.h"
#include "server/terminal_input.h"
#include "server/web_server.h"
#include "virtual_printer/output_folder.h"

namespace vp {
namespace {

constexpr std::size_t kMaxControlLine = 4096;
// While standard input is the terminal of another job, how often to look whether the
// printer has become the foreground job: `fg` sends a running job no signal.
constexpr int kForegroundRecheckMs = 250;

// Owns one descriptor. Moving leaves -1 behind, so the moved-from object closes nothing and no
// descriptor is closed twice; a second close could hit an unrelated file that has since been given
// the same number.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd &operator=(Fd &&other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Reads errno, so no call that may change it can stand between the failed call and this one.
[[noreturn]] void fail(const std::string &what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

Fd listenTcp(const std::string &address, int port, std::string &endpoint) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) throw std::runtime_error("not an IPv4 address: " + address);
    Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) fail("socket");
    int on = 1;
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd.get(), reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) fail("cannot listen on " + address + ":" + std::to_string(port));
    if (listen(fd.get(), 4) != 0) fail("listen");
    // With port 0 the kernel picks a free port at bind(), so the number is read back here;
    // otherwise the endpoint would say 0 and nobody could connect to it.
    socklen_t length = sizeof sa;
    getsockname(fd.get(), reinterpret_cast<sockaddr *>(&sa), &length);
    endpoint = address + ":" + std::to_string(ntohs(sa.sin_port));
    return fd;
}

Fd listenLocal(const std::string &path) {
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    if (path.size() >= sizeof sa.sun_path) throw std::runtime_error("control socket path too long: " + path);
    std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    struct stat info {};
    // A socket left by an earlier run is replaced; any other file is not touched.
    if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(path.c_str());
    Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) fail("socket");
    // The socket file gets its permissions at bind(), so the mask is tightened just around that
    // call and only the owner can connect. The old mask comes back before the result is checked,
    // so that a failure does not leave it changed for the whole process.
    mode_t old = umask(077);
    int bound = bind(fd.get(), reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    umask(old);
    if (bound != 0) fail("cannot bind the control socket " + path);
    if (listen(fd.get(), 4) != 0) fail("listen");
    return fd;
}

// Repeats the write until all bytes are out, since one call may take only some of them. A full
// non-blocking descriptor, such as the pseudo-terminal's master, is given one second to drain each
// time; after that the rest of the reply is dropped, so that a reader who never reads cannot hold
// up the loop for good.
void writeAll(int fd, const Bytes &bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd waitFd{fd, POLLOUT, 0};
            if (poll(&waitFd, 1, 1000) <= 0) return;
            continue;
        }
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

void sendAll(int fd, const std::string &text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

struct ControlClient {
    Fd fd;
    std::string buffer;
};

constexpr int kDotsPerMm = 8;

// One command waiting in the print buffer for the paper, or the mark where the input
// paused, which ends the receipt once everything before it is printed.
struct Queued {
    Bytes raw;
    Op op = Op::Unknown;
    // A plain number, not an owner. closeClient() empties the queue before it closes the
    // connection, so no waiting entry can write to a later connection that was given the same
    // number.
    int replyFd = -1;
    bool endOfInput = false;
};

}  // namespace

struct Server::Impl {
    // Opens every transport at once, so that a port in use or a bad address throws before run(),
    // and the endpoints and the terminal path can be asked for as soon as the object exists.
    explicit Impl(ServerOptions opts) : options(std::move(opts)), printer(options.printer), output(options.outputDir) {
        if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) fail("pipe2");
        if (options.tcp) listener = listenTcp(options.bindAddress, options.port, endpoint);
        if (options.pty) openPty();
        if (!options.controlSocket.empty()) controlListener = listenLocal(options.controlSocket);
        if (options.httpPort) {
            web = std::make_unique<WebServer>(printer, options.bindAddress, *options.httpPort,
                                              [this](const std::string &line) { report(line); });
        }
    }

    ~Impl() {
        close(wake[0]);
        close(wake[1]);
        if (!options.controlSocket.empty()) unlink(options.controlSocket.c_str());
    }

    void openPty() {
        ptyMaster = Fd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
        if (!ptyMaster || grantpt(ptyMaster.get()) != 0 || unlockpt(ptyMaster.get()) != 0) fail("cannot create a pseudo-terminal");
        char name[128];
        if (ptsname_r(ptyMaster.get(), name, sizeof name) != 0) fail("ptsname");
        slavePath = name;
        // Holding the slave open keeps the master readable between client sessions.
        ptySlave = Fd(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!ptySlave) fail("cannot open " + slavePath);
        // Raw mode has to be set before a client opens the terminal: by default the line
        // discipline echoes the printer's replies back as input and turns line feeds written by
        // the client into CR LF, which would damage binary print data.
        termios raw{};
        tcgetattr(ptySlave.get(), &raw);
        cfmakeraw(&raw);
        tcsetattr(ptySlave.get(), TCSANOW, &raw);
    }

    // The web server reports through here too, and onReport() may swap the callback meanwhile,
    // hence the lock. It is held while the callback runs, so the callback must not call onReport()
    // or cause another report: the mutex is not recursive.
    void report(const std::string &line) {
        std::lock_guard lock(reportMutex);
        if (reporter) reporter(line);
        else std::cout << line << std::endl;
    }

    void savePages() {
        for (const PrintedPage &page : printer.takePages()) {
            std::string path = output.save(page);
            report((page.kind == PrintedPage::Kind::Label ? "label: " : "receipt: ") + path);
        }
    }

    bool paced() const { return options.paperSpeed > 0; }

    // Entry point for bytes from either transport. It notes the sender as the target for automatic
    // status and restarts the quiet period, then either queues the input for the paced paper or
    // feeds it directly, where replies are written before the pages are saved.
    void takeInput(int replyFd, const std::uint8_t *data, std::size_t size) {
        statusFd = replyFd;
        lastInput = Clock::now();
        if (paced()) {
            receive(replyFd, data, size);
            advancePaper();
            return;
        }
        Bytes replies = printer.feed(std::span(data, size));
        if (!replies.empty()) writeAll(replyFd, replies);
        savePages();
        sendAutomaticStatus();
    }

    // Splits what arrived into commands: real-time requests are answered now, the rest
    // waits in the print buffer for its turn on the paper.
    void receive(int replyFd, const std::uint8_t *data, std::size_t size) {
        // A command may be longer than the bytes held when the decoder reports it, and
        // receptionDebt counts what is still to come. If a command of 10 bytes is reported with 6
        // pending, the debt is 4: of the next 20 bytes, the first 4 are queued as they are,
        // without passing the decoder, and the other 16 are decoded. Skipping this would make the
        // tail of one command look like new commands.
        std::size_t skipped = std::min(receptionDebt, size);
        if (skipped > 0) {
            receptionDebt -= skipped;
            enqueue(Queued{Bytes(data, data + skipped), Op::Oversized, replyFd});
        }
        receptionPending.insert(receptionPending.end(), data + skipped, data + size);
        queueCommands(reception.feed(std::span(data + skipped, size - skipped)), replyFd);
    }

    void queueCommands(const std::vector<Command> &commands, int replyFd) {
        for (const Command &command : commands) {
            const std::size_t n = std::min(command.length, receptionPending.size());
            receptionDebt += command.length - n;
            Bytes raw(receptionPending.begin(), receptionPending.begin() + static_cast<std::ptrdiff_t>(n));
            receptionPending.erase(receptionPending.begin(), receptionPending.begin() + static_cast<std::ptrdiff_t>(n));
            // Real-time requests overtake the queue, so they get an answer even while the buffer
            // is full of unprinted commands or the paper cannot move. They never count towards
            // queuedBytes.
            if (isRealtime(command.op)) {
                Bytes replies = printer.feed(raw);
                if (!replies.empty()) writeAll(replyFd, replies);
            } else {
                enqueue(Queued{std::move(raw), command.op, replyFd});
            }
        }
    }

    void enqueue(Queued entry) {
        queuedBytes += entry.raw.size();
        printQueue.push_back(std::move(entry));
    }

    // Bytes of an unfinished command wait in receptionPending and are not counted, so queuedBytes
    // can pass the limit once that command is queued. The comparison keeps the unsigned
    // subtraction from wrapping to a huge number.
    std::size_t bufferRoom() const { return queuedBytes < kPrintBufferBytes ? kPrintBufferBytes - queuedBytes : 0; }

    // Moves the paper on by the time that passed while it could move, and prints the
    // buffered commands whose turn has come. A command prints at once; the paper it took
    // holds the next one back. GS ( H is answered when its turn comes, so only once
    // everything before it is on paper.
    void advancePaper() {
        if (!paced()) return;
        const Clock::time_point now = Clock::now();
        // A wake-up late by a fraction of a millisecond is made up on the next command, so
        // that the paper keeps its speed over a whole receipt; a paper at rest gains nothing.
        if (printer.canPrint() && paperLeft > Clock::duration::zero()) paperLeft -= now - paperTick;
        // Moved on even while the printer cannot print, so that the time spent with, say, the
        // paper stopped is not subtracted later as if the paper had been moving.
        paperTick = now;
        while (paperLeft <= Clock::duration::zero() && printer.canPrint()) {
            // Reported when nothing is left to print, or just before a task status request is
            // answered, so that the report comes ahead of that answer. paperMoved limits it to one
            // report per movement.
            if (paperMoved && (printQueue.empty() || printQueue.front().op == Op::TaskStatus)) {
                report("paper stopped: " + std::to_string(printer.paperFed()) + " dots fed");
                paperMoved = false;
            }
            if (printQueue.empty()) {
                paperLeft = std::max(paperLeft, Clock::duration::zero());
                break;
            }
            Queued next = std::move(printQueue.front());
            printQueue.pop_front();
            queuedBytes -= next.raw.size();
            // A printer busy printing is neither quiet nor idle.
            lastInput = now;
            clientActivity = now;
            if (next.endOfInput) {
                endOfInput(next.replyFd);
                continue;
            }
            const std::int64_t before = printer.paperFed();
            Bytes replies = printer.feed(next.raw);
            if (!replies.empty()) writeAll(next.replyFd, replies);
            savePages();
            const std::int64_t dots = printer.paperFed() - before;
            // Converts the feed into time: 240 dots at 100 mm/s are 240 / (8 * 100) = 0.3 s. It is
            // added, not assigned, so that a small negative remainder from a late wake-up shortens
            // this wait. Commands that feed nothing add no time, and the loop goes straight on to
            // the next one.
            if (dots > 0) {
                paperMoved = true;
                paperLeft += std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(static_cast<double>(dots) / (kDotsPerMm * options.paperSpeed)));
            }
        }
        sendAutomaticStatus();
    }

    // No deadline while the printer cannot print: waiting would not move the paper, and a deadline
    // already past would make poll() return at once, over and over.
    std::optional<Clock::time_point> paperDeadline() const {
        if (!paced() || paperLeft <= Clock::duration::zero() || !printer.canPrint()) return std::nullopt;
        return paperTick + paperLeft;
    }

    void sendAutomaticStatus() {
        Bytes message = printer.automaticStatus();
        if (!message.empty() && statusFd >= 0) writeAll(statusFd, message);
    }

    // What was not printed when the connection ended is lost, as on a printer switched off.
    void dropUnprinted() {
        printQueue.clear();
        queuedBytes = 0;
        reception = Decoder();
        receptionPending.clear();
        receptionDebt = 0;
        paperLeft = Clock::duration::zero();
        paperMoved = false;
    }

    void endOfInput(int replyFd) {
        Bytes replies = printer.endOfInput();
        if (replyFd >= 0 && !replies.empty()) writeAll(replyFd, replies);
        // Stops the quiet timer until new input arrives; left set, it would expire again on every
        // turn of the loop. It has to come after advancePaper() has set lastInput for the mark
        // being handled.
        lastInput.reset();
        savePages();
    }

    // Returns false when the control line asks to stop.
    bool control(const std::string &line, const std::function<void(const std::string &)> &answer) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) return true;
        // The paper moved up to now in the state before the change.
        advancePaper();
        ControlReply reply = runControlCommand(printer, line);
        answer(reply.text);
        if (reply.flush) endOfInput(-1);
        advancePaper();
        sendAutomaticStatus();
        return !reply.quit;
    }

    // Splits complete lines off the buffer and runs them; false once one asks to stop.
    bool controlLines(std::string &buffer, const std::function<void(const std::string &)> &answer) {
        // Each line is cut off the buffer before it runs, and an unfinished one stays for the next
        // read: "status\npap" runs status and keeps "pap". A remainder over kMaxControlLine is
        // discarded, so input without line breaks cannot grow the buffer without end.
        for (std::size_t newline; (newline = buffer.find('\n')) != std::string::npos;) {
            std::string line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            if (!control(line, answer)) return false;
        }
        if (buffer.size() > kMaxControlLine) buffer.clear();
        return true;
    }

    void readPty() {
        std::uint8_t chunk[4096];
        ssize_t n = read(ptyMaster.get(), chunk, readSize(sizeof chunk));
        if (n <= 0) return;
        // The far side can change its settings at any time and nothing announces it, so they are
        // read again with each chunk and reported just when they differ from the last ones seen.
        LineSettings settings = readLineSettings(ptyMaster.get());
        if (settings != lineSettings) {
            lineSettings = settings;
            report("serial line: " + describe(settings));
        }
        takeInput(ptyMaster.get(), chunk, static_cast<std::size_t>(n));
    }

    std::size_t readSize(std::size_t chunk) const { return paced() ? std::min(chunk, bufferRoom()) : chunk; }

    std::optional<Clock::time_point> quietDeadline() const {
        if (!lastInput) return std::nullopt;
        return *lastInput + options.quietPeriod;
    }

    std::optional<Clock::time_point> idleDeadline() const {
        if (!client || options.idleTimeout.count() <= 0) return std::nullopt;
        return clientActivity + options.idleTimeout;
    }

    int pollTimeout() const {
        std::optional<Clock::time_point> deadline = quietDeadline();
        for (auto other : {idleDeadline(), paperDeadline(), printer.nextStatusChange()}) {
            if (other && (!deadline || *other < *deadline)) deadline = other;
        }
        if (!deadline) return -1;
        // Rounded up, because poll() counts whole milliseconds: with 0.4 ms left, rounding down
        // would give 0 and spin until the deadline. A deadline already past gives 0, as a negative
        // timeout would wait forever.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        return static_cast<int>(std::max<long long>(0, left.count()));
    }

    void acceptClient() {
        client = Fd(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        clientActivity = Clock::now();
    }

    // The order matters: paper that is due still prints, the rest of the queue is dropped, and
    // only then does the receipt end and get saved. statusFd is compared and cleared while the
    // client is still open, so that no status message goes to a closed or reused number.
    void closeClient() {
        advancePaper();
        dropUnprinted();
        printer.endSession();
        if (statusFd == client.get()) statusFd = -1;
        endOfInput(-1);
        client.reset();
    }

    // The input paused: the receipt in progress ends, after what waits for the paper.
    void pauseInput(int replyFd) {
        if (!paced()) return endOfInput(replyFd);
        // Cleared now, since the mark may wait long for the paper and the quiet deadline would
        // meanwhile queue one mark after another. finish() then hands over what the decoder still
        // held, which has to enter the queue ahead of the mark.
        lastInput.reset();
        queueCommands(reception.finish(), replyFd);
        enqueue(Queued{{}, Op::Unknown, replyFd, true});
        advancePaper();
    }

    void expireTimers() {
        const Clock::time_point now = Clock::now();
        if (auto quiet = quietDeadline(); quiet && *quiet <= now) pauseInput(client ? client.get() : ptyMaster.get());
        if (auto idle = idleDeadline(); idle && *idle <= now) {
            closeClient();
            report("connection closed: idle for " + std::to_string(options.idleTimeout.count()) + " ms");
        }
    }

    void run() {
        bool stdinOpen = options.controlOnStdin;
        std::string stdinBuffer;
        for (;;) {
            std::vector<pollfd> fds;
            auto watch = [&](int fd) {
                fds.push_back(pollfd{fd, POLLIN, 0});
                return fds.size() - 1;
            };
            const std::size_t wakeAt = watch(wake[0]);
            std::optional<std::size_t> listenAt, clientAt, ptyAt, stdinAt, controlAt;
            // A full print buffer reads nothing more: the connection holds the sender back.
            const bool room = !paced() || bufferRoom() > 0;
            // The listener is watched only while there is no client, so further connections wait
            // in its backlog. Leaving the client out when there is no room also matters for
            // recv(): a read of size 0 returns 0, which below means that the client has closed.
            if (client && room) clientAt = watch(client.get());
            else if (!client && listener) listenAt = watch(listener.get());
            if (ptyMaster && room) ptyAt = watch(ptyMaster.get());
            bool recheckTerminal = false;
            if (stdinOpen) {
                switch (terminalInput(STDIN_FILENO)) {
                    case TerminalInput::Read: stdinAt = watch(STDIN_FILENO); break;
                    case TerminalInput::Later: recheckTerminal = true; break;
                    case TerminalInput::Never: stdinOpen = false; break;
                }
            }
            if (controlListener) controlAt = watch(controlListener.get());
            const std::size_t firstControlClient = fds.size();
            for (const ControlClient &c : controlClients) watch(c.fd.get());

            int timeout = pollTimeout();
            if (recheckTerminal && (timeout < 0 || timeout > kForegroundRecheckMs)) timeout = kForegroundRecheckMs;
            int ready = poll(fds.data(), fds.size(), timeout);
            if (ready < 0) {
                if (errno == EINTR) continue;
                fail("poll");
            }
            // Checked before any input, so a stop request is not delayed by a busy client. The
            // byte is left in the pipe, so a stop() that comes before run() still ends it at the
            // first poll.
            if (fds[wakeAt].revents) return endOfInput(-1);
            if (clientAt && fds[*clientAt].revents) {
                std::uint8_t chunk[65536];
                ssize_t n = recv(client.get(), chunk, readSize(sizeof chunk), 0);
                if (n > 0) {
                    clientActivity = Clock::now();
                    takeInput(client.get(), chunk, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    closeClient();
                }
            }
            if (listenAt && fds[*listenAt].revents) acceptClient();
            if (ptyAt && fds[*ptyAt].revents) readPty();
            if (stdinAt && fds[*stdinAt].revents) {
                char chunk[1024];
                ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
                if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EIO)) {
                    // EIO: sent to the background since the look above (SIGTTIN ignored).
                } else if (n <= 0) {
                    stdinOpen = false;
                } else {
                    stdinBuffer.append(chunk, static_cast<std::size_t>(n));
                    if (!controlLines(stdinBuffer, [&](const std::string &text) { report(text); })) return endOfInput(-1);
                }
            }
            if (controlAt && fds[*controlAt].revents) {
                Fd accepted(accept4(controlListener.get(), nullptr, nullptr, SOCK_CLOEXEC));
                if (accepted) controlClients.push_back(ControlClient{std::move(accepted), {}});
            }
            // The second condition leaves out a client accepted just above, which has no entry in
            // fds yet; it is watched from the next turn on.
            for (std::size_t i = 0; i < controlClients.size() && firstControlClient + i < fds.size(); ++i) {
                if (!fds[firstControlClient + i].revents) continue;
                ControlClient &c = controlClients[i];
                char chunk[1024];
                ssize_t n = recv(c.fd.get(), chunk, sizeof chunk, 0);
                if (n <= 0) {
                    // Only closed here and removed after the loop: erasing it now would shift the
                    // later clients away from their entries in fds.
                    c.fd.reset();
                    continue;
                }
                c.buffer.append(chunk, static_cast<std::size_t>(n));
                int fd = c.fd.get();
                if (!controlLines(c.buffer, [fd](const std::string &text) { sendAll(fd, text + "\n"); })) return endOfInput(-1);
            }
            std::erase_if(controlClients, [](const ControlClient &c) { return !c.fd; });
            // After the input, so that bytes arriving as a deadline passes still count.
            expireTimers();
            advancePaper();
            sendAutomaticStatus();
        }
    }

    ServerOptions options;
    VirtualPrinter printer;
    OutputFolder output;
    int wake[2] = {-1, -1};
    Fd listener;
    Fd client;
    Fd ptyMaster;
    Fd ptySlave;
    Fd controlListener;
    std::vector<ControlClient> controlClients;
    std::string endpoint;
    std::string slavePath;
    LineSettings lineSettings;
    std::optional<Clock::time_point> lastInput;
    Clock::time_point clientActivity;
    // Where automatic status messages go: the connection the last input came from.
    int statusFd = -1;
    // The paced printer's reception: commands split off as they arrive, the print buffer,
    // and the paper still to move for the last command printed.
    Decoder reception;
    Bytes receptionPending;
    std::size_t receptionDebt = 0;
    std::deque<Queued> printQueue;
    std::size_t queuedBytes = 0;
    Clock::duration paperLeft{};
    Clock::time_point paperTick = Clock::now();
    bool paperMoved = false;
    std::mutex reportMutex;
    std::function<void(const std::string &)> reporter;
    // Last, so that it stops before anything it uses goes.
    std::unique_ptr<WebServer> web;
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Server::~Server() = default;

std::string Server::tcpEndpoint() const { return impl_->endpoint; }

std::string Server::httpEndpoint() const { return impl_->web ? impl_->web->endpoint() : std::string(); }

std::string Server::ptyPath() const { return impl_->slavePath; }

void Server::onReport(std::function<void(const std::string &)> report) {
    std::lock_guard lock(impl_->reportMutex);
    impl_->reporter = std::move(report);
}

void Server::run() { impl_->run(); }

// Takes no lock and allocates nothing, so it can be called from a signal handler or another
// thread. The pipe does not block: if it is full, the write fails, but the bytes already in it
// wake the loop just as well.
void Server::stop() {
    char byte = 'q';
    (void)!write(impl_->wake[1], &byte, 1);
}

}  // namespace vp
