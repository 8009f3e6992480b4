// The printer stand-in on Winsock. With no pipe to wake a waiting poll, the serving
// thread polls in short rounds and looks at its requests in between.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "fake_printer.h"

namespace ostrel::test {
namespace {

constexpr unsigned short kPrinterPort = 9100;

// Socket handles are kept as int here so that -1 can mean failure, as in listenOn(); each Winsock
// call needs the handle turned back into a SOCKET.
SOCKET sock(int fd) { return static_cast<SOCKET>(fd); }

void startWinsock() {
    // The static local runs WSAStartup() once per process, whichever thread comes first. A failure
    // is remembered too, so later calls throw again without retrying.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("WSAStartup() failed");
}

// The wake pipe's stand-in: a UDP socket on loopback and one connected to it.
void wakePair(int (&pair)[2]) {
    // Winsock must be running already. Both constructors see to that, because listenOn() starts it
    // before start() gets here.
    const SOCKET reader = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const SOCKET writer = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof sa;
    // The order matters: bind() with port 0 lets the system pick a free port, getsockname() writes
    // that port back into sa, and connect() makes it the writer's fixed destination, so wake() can
    // use send() without an address.
    if (reader == INVALID_SOCKET || writer == INVALID_SOCKET || bind(reader, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
        getsockname(reader, reinterpret_cast<sockaddr *>(&sa), &length) != 0 ||
        connect(writer, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        throw std::runtime_error("no wake sockets");
    }
    pair[0] = static_cast<int>(reader);
    pair[1] = static_cast<int>(writer);
}

// One byte makes one datagram: 'q' asks the serving thread to stop, 'h' tells it to look at the
// hang-up flag.
void wake(int writer, char what) { send(sock(writer), &what, 1, 0); }

// Takes one datagram off the socket, so each wake is seen once. If recv() fails, the result stays
// 0, which the callers treat like any reason other than 'q'.
char wakeReason(int reader) {
    char c = 0;
    recv(sock(reader), &c, 1, 0);
    return c;
}

// A listening socket on address:9100, or -1 when the address is taken.
int listenOn(const std::string &address) {
    startWinsock();
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) throw std::runtime_error("socket() failed");
    // Exclusive: a second stand-in must not share an address that is taken.
    BOOL exclusive = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&exclusive), sizeof exclusive);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kPrinterPort);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    // The backlog matters because serve() handles one connection at a time: further clients wait
    // here until the current one has ended.
    if (bind(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0 && listen(s, 8) == 0) return static_cast<int>(s);
    closesocket(s);
    return -1;
}

// Binds a listening socket on a free 127.x.y.z:9100; several tests run at once.
int listenOnFreeLoopbackAddress(std::string &address) {
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> octet(1, 254);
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

// send() may take only part of the bytes, so the loop goes on from where it stopped. On an error
// the rest is dropped without a report.
void sendAll(int fd, const Bytes &bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = send(sock(fd), reinterpret_cast<const char *>(bytes.data() + sent), static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Tells whether the first `end` bytes of the stream finish with `tail`. With the stream "abcd",
// end 3 and tail "bc" it compares from index 1 and matches. An empty tail never matches, or such a
// rule would fire at each byte.
bool endsWithAt(const Bytes &stream, std::size_t end, const Bytes &tail) {
    return !tail.empty() && end >= tail.size() && std::equal(tail.begin(), tail.end(), stream.begin() + (end - tail.size()));
}

}  // namespace

FakePrinter::FakePrinter() {
    listenFd_ = listenOnFreeLoopbackAddress(address_);
    start();
}

FakePrinter::FakePrinter(const std::string &address) : address_(address) {
    listenFd_ = listenOn(address_);
    // Thrown before start(), so no thread is running yet when construction fails.
    if (listenFd_ < 0) throw std::runtime_error("cannot listen on " + address_ + ":9100");
    start();
}

void FakePrinter::start() {
    // The wake sockets must exist before the thread does, since serve() polls one of them at once.
    wakePair(wakePipe_);
    thread_ = std::thread([this] { serve(); });
}

FakePrinter::~FakePrinter() {
    // Stop, join, then close: the thread uses all three sockets until it returns. If it is inside
    // a connection, serveConnection() takes the 'q' and sends it on to serve().
    wake(wakePipe_[1], 'q');
    thread_.join();
    closesocket(sock(listenFd_));
    closesocket(sock(wakePipe_[0]));
    closesocket(sock(wakePipe_[1]));
}

void FakePrinter::reply(Bytes trigger, Bytes answer) {
    std::lock_guard lock(mutex_);
    // Rules are not used up: the answer goes out each time the trigger appears. They are tested
    // only when new bytes arrive, so a trigger received in full before this call gets no answer.
    rules_.push_back(Rule{std::move(trigger), std::move(answer)});
}

void FakePrinter::hangUpOn(Bytes trigger, Hangup how) {
    std::lock_guard lock(mutex_);
    rules_.push_back(Rule{std::move(trigger), {}, true, how});
}

void FakePrinter::hangUp(Hangup how) {
    {
        // The flag is set before the wake is sent. The other way round, the serving thread could
        // read the datagram, find the flag still false and go back to a poll without a time limit.
        std::lock_guard lock(mutex_);
        hangUpNow_ = true;
        hangUpHow_ = how;
    }
    wake(wakePipe_[1], 'h');
}

Bytes FakePrinter::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool FakePrinter::waitForBytes(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The count covers the bytes of all connections together, since received_ is not emptied
    // between them. The condition is tested before waiting, so bytes already there give true at
    // once.
    return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

bool FakePrinter::waitForDisconnect(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Counts from construction: once any connection has ended, later calls return true
    // immediately.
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
        WSAPOLLFD fds[2] = {{sock(listenFd_), POLLRDNORM, 0}, {sock(wakePipe_[0]), POLLRDNORM, 0}};
        // Blocks without a time limit until a client connects or a wake datagram arrives.
        if (WSAPoll(fds, 2, -1) < 0) return;
        // The wake socket is looked at first, so a stop request wins over a client that is waiting
        // at the same moment.
        if (fds[1].revents != 0) {
            if (wakeReason(wakePipe_[0]) == 'q') return;
            continue;  // a hang-up with no connection applies to the next one
        }
        const SOCKET accepted = accept(sock(listenFd_), nullptr, nullptr);
        if (accepted == INVALID_SOCKET) continue;
        const int fd = static_cast<int>(accepted);
        {
            std::lock_guard lock(mutex_);
            // Counted before the connection is served, so waitForConnections() can return while
            // the connection is still open.
            ++accepted_;
        }
        changed_.notify_all();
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
        WSAPOLLFD fds[2] = {{sock(fd), POLLRDNORM, 0}, {sock(wakePipe_[0]), POLLRDNORM, 0}};
        if (WSAPoll(fds, 2, -1) < 0) {
            endConnection(fd, Hangup::Close);
            return;
        }
        if (fds[1].revents != 0) {
            if (wakeReason(wakePipe_[0]) == 'q') {
                endConnection(fd, Hangup::Close);
                // Let serve() see the stop request too.
                wake(wakePipe_[1], 'q');
                return;
            }
            continue;
        }
        std::uint8_t chunk[4096];
        const int n = recv(sock(fd), reinterpret_cast<char *>(chunk), sizeof chunk, 0);
        // 0 means the client closed its side, a negative value an error such as a reset; both end
        // the connection the same way.
        if (n <= 0) {
            endConnection(fd, Hangup::Close);
            return;
        }
        std::size_t firstNew = 0;
        {
            std::lock_guard lock(mutex_);
            // Marks where this chunk begins. With 10 bytes held and 4 arriving, firstNew is 10 and
            // applyRules() tests the ends 11 to 14, so older matches do not fire again.
            firstNew = received_.size();
            received_.insert(received_.end(), chunk, chunk + n);
        }
        changed_.notify_all();
        if (!applyRules(fd, firstNew)) return;
    }
}

bool FakePrinter::applyRules(int fd, std::size_t firstNew) {
    std::unique_lock lock(mutex_);
    // Goes byte by byte, so several triggers in one chunk are answered in stream order. A trigger
    // split over two reads still matches, because endsWithAt() looks back into the older bytes.
    for (std::size_t end = firstNew + 1; end <= received_.size(); ++end) {
        for (const Rule &rule : rules_) {
            if (!endsWithAt(received_, end, rule.trigger)) continue;
            if (rule.hangUp) {
                Hangup how = rule.how;
                // endConnection() locks mutex_ itself, so the lock is given up first. `how` is
                // copied before that because another thread may then add a rule and move the
                // vector's elements.
                lock.unlock();
                endConnection(fd, how);
                return false;
            }
            // Sent with the mutex held: calls from the test that need it wait until the answer has
            // been handed to the socket.
            sendAll(fd, rule.answer);
        }
    }
    return true;
}

void FakePrinter::endConnection(int fd, Hangup how) {
    if (how == Hangup::Reset) {
        linger hard{1, 0};  // closing with a zero linger time sends RST
        setsockopt(sock(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&hard), sizeof hard);
    }
    // Closed before the count goes up, so a test woken by waitForDisconnect() finds the socket
    // already closed.
    closesocket(sock(fd));
    {
        std::lock_guard lock(mutex_);
        ++disconnects_;
    }
    changed_.notify_all();
}

}  // namespace ostrel::test
