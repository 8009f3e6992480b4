// A printer stand-in on loopback TCP port 9100 that records every byte it receives and
// answers scripted replies. Each instance listens on an address of its own in 127.0.0.0/8,
// so tests run in parallel.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::test {

using Bytes = std::vector<std::uint8_t>;

class FakePrinter {
public:
    enum class Hangup { Close, Reset };

    FakePrinter();
    // On the address of an earlier printer that has gone: the same printer switched on again.
    explicit FakePrinter(const std::string &address);
    ~FakePrinter();
    FakePrinter(const FakePrinter &) = delete;
    FakePrinter &operator=(const FakePrinter &) = delete;

    // Dotted-decimal address to pass to OpenPort(PORT_NET, ...).
    const std::string &address() const { return address_; }

    // Sends `answer` each time the received stream ends with `trigger`.
    void reply(Bytes trigger, Bytes answer);
    // Ends the connection (FIN, or RST for Reset) once the received stream ends with `trigger`.
    void hangUpOn(Bytes trigger, Hangup how);
    // Ends the current connection now, and any later one as soon as it is accepted.
    void hangUp(Hangup how);

    // Everything received so far, over all connections.
    Bytes received() const;
    // Waits until at least `count` bytes have arrived; false on time-out.
    bool waitForBytes(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Waits until a connection has ended (the peer closed it, or it was hung up).
    bool waitForDisconnect(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Waits until `count` connections have been accepted; false on time-out.
    bool waitForConnections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    int connectionsAccepted() const;

private:
    struct Rule {
        Bytes trigger;
        Bytes answer;
        bool hangUp = false;
        Hangup how = Hangup::Close;
    };

    void start();
    void serve();
    void serveConnection(int fd);
    void endConnection(int fd, Hangup how);
    // Applies the rules whose trigger ends the stream at each new byte; false once hung up.
    bool applyRules(int fd, std::size_t firstNew);

    std::string address_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Bytes received_;
    std::vector<Rule> rules_;
    bool hangUpNow_ = false;
    Hangup hangUpHow_ = Hangup::Close;
    int accepted_ = 0;
    int disconnects_ = 0;
    std::thread thread_;
};

}  // namespace ostrel::test
