// The TCP socket's primitives, on either system's backend, against a listener of the
// test's own on loopback: connecting, writing, and the read with a deadline.
#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "device/os_backend.h"

namespace {

using namespace std::chrono_literals;
using ostrel::Connection;
using ostrel::kTcpSocket;

#if defined(_WIN32)
using Socket = SOCKET;
// SOCKET is an unsigned type, so a test for a negative value would never hold there; validity is
// checked against this constant on both systems.
constexpr Socket kNoSocket = INVALID_SOCKET;
void closeSocket(Socket s) { closesocket(s); }
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void closeSocket(Socket s) { close(s); }
#endif

// A socket bound to 127.0.0.1 at a port the system chose: listening, or refusing every
// connection.
class Loopback {
public:
    explicit Loopback(bool listening) {
        // Comes before the raw ::socket call because Winsock functions fail until the library has
        // been initialised.
        kTcpSocket.start();
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is still zero here, so bind picks a free one and getsockname reads it back. If
        // a step fails, port_ stays 0, which the tests check for.
        if (bind(socket_, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
            (!listening || listen(socket_, 1) == 0) &&
            getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~Loopback() { closeSocket(socket_); }
    Loopback(const Loopback &) = delete;
    Loopback &operator=(const Loopback &) = delete;

    unsigned short port() const { return port_; }
    Socket accept() const { return ::accept(socket_, nullptr, nullptr); }

private:
    Socket socket_ = kNoSocket;
    unsigned short port_ = 0;
};

// Gives each test both ends of one connection: socket_ goes through the backend under test, while
// printer_ is driven with plain system calls to decide what socket_ gets to see.
class TcpSocketRead : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(listener_.port(), 0);
        socket_ = kTcpSocket.open();
        ASSERT_GE(socket_, 0);
        // Connecting before accepting works on a single thread because the system completes the
        // handshake for a listening socket and queues the connection.
        ASSERT_EQ(kTcpSocket.connect(socket_, "127.0.0.1", listener_.port(), ostrel::deadlineIn(5s)), Connection::Made);
        printer_ = listener_.accept();
        ASSERT_NE(printer_, kNoSocket);
    }
    // Runs even when an assertion in SetUp has failed, so either end may still be unset.
    void TearDown() override {
        if (printer_ != kNoSocket) closeSocket(printer_);
        if (socket_ >= 0) kTcpSocket.close(socket_);
    }

    Loopback listener_{true};
    int socket_ = -1;
    Socket printer_ = kNoSocket;
};

TEST_F(TcpSocketRead, SilentPrinter_ReadEndsAtItsDeadlineAsTimedOut) {
    unsigned char buf[4] = {0};
    EXPECT_EQ(kTcpSocket.read(socket_, buf, sizeof buf, ostrel::deadlineIn(200ms)), ostrel::kTimedOut);
}

TEST_F(TcpSocketRead, BytesArrivingWhileItWaits_AreReturned) {
    std::thread printer([this] {
        std::this_thread::sleep_for(200ms);
        send(printer_, "\x12\x34", 2, 0);
    });
    unsigned char buf[8] = {0};
    // Two bytes into a buffer of eight: the read returns what has arrived instead of waiting for
    // the buffer to fill.
    const int got = kTcpSocket.read(socket_, buf, sizeof buf, ostrel::deadlineIn(10s));
    // Joined before the assertion, which would leave the function on failure; destroying a thread
    // that is still joinable terminates the program.
    printer.join();
    ASSERT_EQ(got, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 2), "\x12\x34");
}

TEST_F(TcpSocketRead, PrinterClosesTheConnection_ReadSeesTheEndOfTheStream) {
    closeSocket(printer_);
    // Keeps TearDown from closing the same handle twice.
    printer_ = kNoSocket;
    unsigned char buf[4] = {0};
    EXPECT_EQ(kTcpSocket.read(socket_, buf, sizeof buf, ostrel::deadlineIn(10s)), 0);
}

TEST_F(TcpSocketRead, WriteReachesThePrinter) {
    const unsigned char bytes[3] = {0x1B, 0x40, 0x0A};
    ASSERT_EQ(kTcpSocket.write(socket_, bytes, 3), 3);
    char got[3] = {0};
    // TCP keeps no message boundaries, so MSG_WAITALL makes recv wait for all three bytes.
    ASSERT_EQ(recv(printer_, got, sizeof got, MSG_WAITALL), 3);
    EXPECT_EQ(std::string(got, 3), "\x1B\x40\x0A");
}

TEST(TcpSocket, NoSocket_ReadFailsAtOnceWithoutWaiting) {
    unsigned char buf[1] = {0};
    EXPECT_EQ(kTcpSocket.read(-1, buf, 1, ostrel::deadlineIn(std::chrono::hours(1))), -1);
}

TEST(TcpSocket, Connect_TextThatIsNoAddressIsRefused_NobodyListeningFails) {
    // Bound but not listening, it keeps the port taken, so no other program can start answering
    // there during the test.
    const Loopback refusing(false);
    ASSERT_NE(refusing.port(), 0);
    struct Case {
        std::string address;
        unsigned short port;
        Connection expected;
    };
    for (const Case &c : std::vector<Case>{
             {"printer.local", 9100, Connection::BadAddress},
             {"127.0.0.256", 9100, Connection::BadAddress},
             {"", 9100, Connection::BadAddress},
             {"127.0.0.1", refusing.port(), Connection::Failed},
         }) {
        // A new socket for each case, since a failed connect can leave a socket unfit for another
        // attempt.
        const int s = kTcpSocket.open();
        ASSERT_GE(s, 0);
        EXPECT_EQ(kTcpSocket.connect(s, c.address.c_str(), c.port, ostrel::deadlineIn(5s)), c.expected)
            << c.address << ":" << c.port;
        kTcpSocket.close(s);
    }
}

}  // namespace
