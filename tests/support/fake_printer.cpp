/*
 * One background thread accepts connections and serves them one after another, while the test's
 * thread adds rules and waits for results. Received bytes, rules and counters are shared under
 * mutex_, and changed_ wakes the waiting calls whenever bytes arrive or a connection starts or
 * ends. Each chunk read is appended to a single stream, then compared with the rules, which send
 * an answer or end the connection. A pipe polled beside the sockets lets other threads interrupt
 * the server thread while it waits.
 */
#include "fake_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <stdexcept>

namespace ostrel::test {
namespace {

constexpr unsigned short kPrinterPort = 9100;

// A listening socket on address:9100, or -1 when the address is taken.
int listenOn(const std::string &address) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket() failed");
    int on = 1;
    // Lets a new printer bind the address while connections of an earlier one still linger in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kPrinterPort);
    inet_aton(address.c_str(), &sa.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0 && listen(fd, 8) == 0) return fd;
    close(fd);
    return -1;
}

// Binds a listening socket on a free 127.x.y.z:9100; several tests run at once.
int listenOnFreeLoopbackAddress(std::string &address) {
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> octet(1, 254);
    // A taken address makes listenOn() return -1 and another is drawn, up to 200 times. Octets
    // stay within 1 to 254.
    for (int attempt = 0; attempt < 200; ++attempt) {
        std::string candidate = "127." + std::to_string(octet(pick)) + "." + std::to_string(octet(pick)) + "." +
                                std::to_string(octet(pick));
        if (const int fd = listenOn(candidate); fd >= 0) {
            address = candidate;
            return fd;
        }
    }
    throw std::runtime_error("no free loopback address for the fake printer");
}

void sendAll(int fd, const Bytes &bytes) {
    std::size_t sent = 0;
    // send() may take only part of the data, so the loop goes on from what was sent. MSG_NOSIGNAL
    // turns a vanished peer into an error return instead of a SIGPIPE that would end the test
    // program.
    while (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

bool endsWithAt(const Bytes &stream, std::size_t end, const Bytes &tail) {
    // `end` counts the bytes of the stream to consider: with end 10 and a tail of 3, bytes 7 to 9
    // are compared. An empty tail never matches, so a rule with an empty trigger does nothing.
    return !tail.empty() && end >= tail.size() && std::equal(tail.begin(), tail.end(), stream.begin() + (end - tail.size()));
}

}  // namespace

FakePrinter::FakePrinter() {
    listenFd_ = listenOnFreeLoopbackAddress(address_);
    start();
}

FakePrinter::FakePrinter(const std::string &address) : address_(address) {
    listenFd_ = listenOn(address_);
    if (listenFd_ < 0) throw std::runtime_error("cannot listen on " + address_ + ":9100");
    start();
}

void FakePrinter::start() {
    // The pipe must exist before the thread starts, because serve() polls it from its first round.
    if (pipe2(wakePipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2() failed");
    thread_ = std::thread([this] { serve(); });
}

FakePrinter::~FakePrinter() {
    char stop = 'q';
    (void)!write(wakePipe_[1], &stop, 1);
    // The descriptors may be closed only after the join, since the thread uses them until it has
    // seen the stop byte.
    thread_.join();
    close(listenFd_);
    close(wakePipe_[0]);
    close(wakePipe_[1]);
}

void FakePrinter::reply(Bytes trigger, Bytes answer) {
    std::lock_guard lock(mutex_);
    rules_.push_back(Rule{std::move(trigger), std::move(answer)});
}

void FakePrinter::hangUpOn(Bytes trigger, Hangup how) {
    std::lock_guard lock(mutex_);
    rules_.push_back(Rule{std::move(trigger), {}, true, how});
}

void FakePrinter::hangUp(Hangup how) {
    {
        std::lock_guard lock(mutex_);
        hangUpNow_ = true;
        hangUpHow_ = how;
    }
    char wake = 'h';
    (void)!write(wakePipe_[1], &wake, 1);
}

Bytes FakePrinter::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool FakePrinter::waitForBytes(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting as well, so bytes that arrived earlier count and the
    // call then returns at once. The total is never reset, so `count` covers the whole life of the
    // printer.
    return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

bool FakePrinter::waitForDisconnect(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The counter only grows: after the first ended connection this returns true immediately, also
    // for later connections.
    return changed_.wait_for(lock, timeout, [&] { return disconnects_ > 0; });
}

bool FakePrinter::waitForConnections(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return accepted_ >= count; });
}

int FakePrinter::connectionsAccepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

void FakePrinter::serve() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The pipe is looked at before the listening socket, so a stop request wins over a
        // connection that is waiting.
        if (fds[1].revents != 0) {
            char c = 0;
            (void)!read(wakePipe_[0], &c, 1);
            if (c == 'q') return;
            continue;  // a hang-up with no connection applies to the next one
        }
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        {
            std::lock_guard lock(mutex_);
            ++accepted_;
        }
        changed_.notify_all();
        // Blocks until this connection ends; further clients wait in the listen queue and are not
        // yet counted as accepted.
        serveConnection(fd);
    }
}

void FakePrinter::serveConnection(int fd) {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (hangUpNow_) {
                hangUpNow_ = false;
                endConnection(fd, hangUpHow_);
                return;
            }
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            endConnection(fd, Hangup::Close);
            return;
        }
        if (fds[1].revents != 0) {
            char c = 0;
            (void)!read(wakePipe_[0], &c, 1);
            if (c == 'q') {
                endConnection(fd, Hangup::Close);
                // Let serve() see the stop request too.
                (void)!write(wakePipe_[1], &c, 1);
                return;
            }
            continue;
        }
        std::uint8_t chunk[4096];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero means that the peer closed its side; a read error such as a reset ends the
        // connection in the same way.
        if (n <= 0) {
            endConnection(fd, Hangup::Close);
            return;
        }
        std::size_t firstNew = 0;
        {
            std::lock_guard lock(mutex_);
            // Marks where the new bytes begin, so that applyRules() does not answer again for
            // positions already examined.
            firstNew = received_.size();
            received_.insert(received_.end(), chunk, chunk + n);
        }
        changed_.notify_all();
        if (!applyRules(fd, firstNew)) return;
    }
}

bool FakePrinter::applyRules(int fd, std::size_t firstNew) {
    std::unique_lock lock(mutex_);
    // Each new end position is tried in turn, so a trigger split over two reads is found, and so
    // are several triggers within one read. With 10 bytes held and 3 arriving, the ends tried are
    // 11, 12 and 13. The stream runs on across connections, so a match may begin in bytes from an
    // earlier one.
    for (std::size_t end = firstNew + 1; end <= received_.size(); ++end) {
        for (const Rule &rule : rules_) {
            if (!endsWithAt(received_, end, rule.trigger)) continue;
            if (rule.hangUp) {
                Hangup how = rule.how;
                // endConnection() takes the mutex itself, and `rule` must not be used once the
                // lock is gone, hence the copy of `how`.
                lock.unlock();
                endConnection(fd, how);
                return false;
            }
            // Sent with the lock held, which keeps `rule` valid while reply() might want to grow
            // the list. The rules after it are still tried at this position, in the order they
            // were added.
            sendAll(fd, rule.answer);
        }
    }
    return true;
}

void FakePrinter::endConnection(int fd, Hangup how) {
    if (how == Hangup::Reset) {
        linger hard{1, 0};  // closing with a zero linger time sends RST
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    close(fd);
    {
        std::lock_guard lock(mutex_);
        // Counted after the close, so a test woken by waitForDisconnect() finds the descriptor
        // already closed.
        ++disconnects_;
    }
    changed_.notify_all();
}

}  // namespace ostrel::test
