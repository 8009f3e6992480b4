/*
 * Exercises the SDK's network transport over real sockets: opening, writing, reading, closing, and
 * giving up on a peer that stays silent. The transport keeps its connection in the global
 * socketFd, where -1 means closed, so a test that opens must also close or the next one inherits
 * the connection. The NetTransport fixture does this in TearDown, while the NetBounds tests have
 * no fixture. Results are checked from several sides: the return code, text on stdout, the log,
 * the bytes the fake printer received, and the number of sockets the process holds.
 */
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_printer.h"
#include "ostrel.h"
#include "test_log.h"

namespace {

using ostrel::test::Bytes;
using ostrel::test::FakePrinter;
using ostrel::test::logHas;
using ostrel::test::logTexts;

// Sockets only: the log keeps its own file descriptor open between lines.
int openDescriptorCount() {
    // The links under /proc/self/fd name what a descriptor refers to, and a socket's link starts
    // with "socket:". The descriptor that opendir itself holds refers to a directory, so it does
    // not disturb the count.
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    while (dirent *entry = readdir(dir)) {
        // readlink does not terminate its result. Zero-filling the array and offering one byte
        // less than its size keeps the text terminated even when a long path is cut.
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // The entries "." and ".." are not links, so readlink returns -1 for them and they are
        // skipped.
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("socket:", 0) == 0) ++count;
    }
    closedir(dir);
    return count;
}

class NetTransport : public testing::Test {
protected:
    void SetUp() override { ostrel::test::clearLog(); }
    void TearDown() override {
        // A test that stopped at a failed ASSERT may leave the connection open. Closing only when
        // socketFd is set also suits tests that closed it themselves.
        if (socketFd != -1) Kvex_net_close();
    }
    // googletest builds a new fixture per test, so replies and hang-ups set here do not leak into
    // the next one. TearDown runs before this member is destroyed, so the SDK's side closes first.
    FakePrinter printer;
};

TEST_F(NetTransport, RefusesTextThatIsNoIpv4Address) {
    for (const char *text : {"256.1.1.1", "printer.local", "", "127.0.0.1:9100"}) {
        // The fixture's printer may already hold sockets, so only the difference before and after
        // the call tells of a leak.
        int before = openDescriptorCount();
        testing::internal::CaptureStdout();
        EXPECT_EQ(Kvex_net_open(text), -1) << text;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Server IP Address Error! \n") << text;
        EXPECT_EQ(socketFd, -1) << text;
        EXPECT_EQ(openDescriptorCount(), before) << text;
    }
}

TEST_F(NetTransport, RefusedConnectionReportsAndKeepsNoSocket) {
    std::string nobody;
    {
        // The inner scope ends the printer's life before the connect, leaving a well-formed
        // address to which nobody listens. This reaches the connect step, unlike the malformed
        // texts of the test above.
        FakePrinter gone;  // an address that surely has no listener once it is gone
        nobody = gone.address();
    }
    int before = openDescriptorCount();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Kvex_net_open(nobody.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ret=-1\nCan Not Connect ! \n");
    EXPECT_EQ(socketFd, -1);
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(NetTransport, OpenConnectsAndLogsTheSocketTwice) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(Kvex_net_open(printer.address().c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ret=0\n");
    // The kernel picks the descriptor number at run time, so the expected line can only be built
    // after the open.
    std::string line = "socketFd=" + std::to_string(socketFd);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{line, line}));
    EXPECT_TRUE(printer.waitForConnections(1));
}

TEST_F(NetTransport, WriteSendsEveryByteOfALargeBlock) {
    ASSERT_EQ(Kvex_net_open(printer.address().c_str()), 0);
    // 1 << 20 is 1048576 bytes, a size that a single send on a socket need not take whole, so a
    // partial send must be continued for the full length to come back.
    Bytes block(1 << 20);
    // The values run through a 256-byte cycle, for example i = 37 gives 259, stored as 3.
    // Misplaced pieces therefore show up in the comparison.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(Kvex_net_write(block.data(), static_cast<int>(block.size())), static_cast<int>(block.size()));
    // A finished write only means the kernel has the bytes, so the test waits for their arrival
    // before comparing.
    ASSERT_TRUE(printer.waitForBytes(block.size()));
    EXPECT_EQ(printer.received(), block);
}

TEST_F(NetTransport, WriteOfNothingReturnsTheLengthAndLogsNothing) {
    ASSERT_EQ(Kvex_net_open(printer.address().c_str()), 0);
    // A successful open logs two lines of its own, which would hide whether the write logged
    // something.
    ostrel::test::clearLog();
    unsigned char byte = 0;
    EXPECT_EQ(Kvex_net_write(&byte, 0), 0);
    EXPECT_TRUE(logTexts().empty());
}

TEST_F(NetTransport, ReadsAOneByteReplyAndLogsItsTrace) {
    // The reply is tied to the request bytes, so the printer answers only after the write below.
    printer.reply({0x10, 0x04, 0x01}, {0x16});
    ASSERT_EQ(Kvex_net_open(printer.address().c_str()), 0);
    const unsigned char request[] = {0x10, 0x04, 0x01};
    ASSERT_EQ(Kvex_net_write(request, 3), 3);
    ostrel::test::clearLog();
    unsigned char reply = 0;
    EXPECT_EQ(Kvex_net_read(&reply, 1), 1);
    EXPECT_EQ(reply, 0x16);
    std::string fd = "socketFd=" + std::to_string(socketFd);
    // The trace prints the byte in hexadecimal: 0x16 appears as 16, not as decimal 22.
    EXPECT_EQ(logTexts(), (std::vector<std::string>{fd, "bytes_read=1", "pBuf[0]=16"}));
}

TEST_F(NetTransport, ReadReturnsWhatArrivedBeforeThePrinterClosed) {
    printer.reply({'?'}, {'o', 'k'});
    printer.hangUpOn({'?'}, FakePrinter::Hangup::Close);
    ASSERT_EQ(Kvex_net_open(printer.address().c_str()), 0);
    ASSERT_EQ(Kvex_net_write(reinterpret_cast<const unsigned char *>("?"), 1), 1);
    unsigned char reply[8] = {};
    // Eight bytes are asked for and two arrive before the connection ends. The result is the count
    // received, not an error.
    EXPECT_EQ(Kvex_net_read(reply, 8), 2);
    EXPECT_EQ(reply[0], 'o');
    EXPECT_EQ(reply[1], 'k');
}

// The process keeps SIGPIPE's default action: a write to a closed connection must fail, not kill it.
TEST_F(NetTransport, WriteAfterThePrinterHungUpFailsWithoutEndingTheProcess) {
    for (auto how : {FakePrinter::Hangup::Close, FakePrinter::Hangup::Reset}) {
        // A new printer per round gives both kinds of hang-up a connection of their own.
        FakePrinter hangingUp;
        hangingUp.hangUpOn({'x'}, how);
        ASSERT_EQ(Kvex_net_open(hangingUp.address().c_str()), 0);
        const unsigned char x = 'x';
        ASSERT_EQ(Kvex_net_write(&x, 1), 1);
        ASSERT_TRUE(hangingUp.waitForDisconnect());
        // Starting at 1, the value of a successful one-byte write, lets the loop begin. It stops
        // at the first other result, and 50 attempts bound it if no write fails.
        int result = 1;
        // The first write after a FIN may still be accepted by the kernel; the peer's RST fails a later one.
        for (int attempt = 0; attempt < 50 && result == 1; ++attempt) result = Kvex_net_write(&x, 1);
        EXPECT_EQ(result, -1);
        // Closing here resets socketFd before the next round opens; TearDown would come only after
        // both rounds.
        Kvex_net_close();
    }
}

TEST_F(NetTransport, CloseTwiceFailsTheSecondTime) {
    ASSERT_EQ(Kvex_net_open(printer.address().c_str()), 0);
    ostrel::test::clearLog();
    EXPECT_EQ(Kvex_net_close(), 0);
    EXPECT_EQ(socketFd, -1);
    // The first close set socketFd to -1, so the second finds nothing to close and says so in its
    // last log line.
    EXPECT_EQ(Kvex_net_close(), -1);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{
                              "KVEXHWPrinter Kvex_net_close() begin...", "KVEXHWPrinter Kvex_net_close() finished.",
                              "KVEXHWPrinter Kvex_net_close() begin...", "KVEXHWPrinter Kvex_net_close() socketFd==-1"}));
}

TEST_F(NetTransport, ReopensAfterClose) {
    ASSERT_EQ(Kvex_net_open(printer.address().c_str()), 0);
    ASSERT_EQ(Kvex_net_close(), 0);
    ASSERT_EQ(Kvex_net_open(printer.address().c_str()), 0);
    // The printer must see the first connection end even though the second is already open, which
    // shows that close really released the old socket.
    EXPECT_TRUE(printer.waitForDisconnect());
    const unsigned char x = 'x';
    EXPECT_EQ(Kvex_net_write(&x, 1), 1);
    ASSERT_TRUE(printer.waitForBytes(1));
    EXPECT_EQ(printer.connectionsAccepted(), 2);
}

}  // namespace

namespace {

// A printer that takes the connection and never answers: the read gives up, the status
// query reports no answer instead of hanging the application.
TEST(NetBounds, SilentPrinter_ReadGivesUpAndTheQueryFails) {
    FakePrinter silent;
    // No reply is registered, so the connection succeeds and the queries below run into the read's
    // time limit.
    ASSERT_EQ(OpenPort(PORT_NET, silent.address().c_str()), 0);
    EXPECT_EQ(QueryErrState(), -3);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(1), -3);
    unsigned char reply[4] = {};
    // Running out of time with nothing received counts as zero bytes; the query functions above
    // turn the same silence into -3.
    EXPECT_EQ(Kvex_net_read(reply, 4), 0);
    ClosePort();
}

// A listener on port 9100 whose accept queue is full and never drained: the kernel drops
// further connection requests, as a switched-off printer leaves them unanswered.
class FullBacklogListener {
public:
    FullBacklogListener() {
        for (int attempt = 0; attempt < 100 && listenFd_ < 0; ++attempt) {
            address_ = "127.93." + std::to_string(attempt / 250 + 1) + "." + std::to_string(attempt % 250 + 1);
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(9100);
            inet_pton(AF_INET, address_.c_str(), &sa.sin_addr);
            if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0 && listen(fd, 0) == 0) {
                listenFd_ = fd;
                address = sa;
            } else {
                close(fd);
            }
        }
        // Backlog 0 still queues one connection: fill it.
        for (int i = 0; i < 2; ++i) {
            // Non-blocking sockets let connect return at once. The second request finds the queue
            // full, and a blocking connect would hang the constructor there.
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
            queued_.push_back(fd);
        }
    }
    ~FullBacklogListener() {
        for (int fd : queued_) close(fd);
        if (listenFd_ >= 0) close(listenFd_);
    }
    // False when no address could be bound. Tests must check it before relying on text().
    bool ready() const { return listenFd_ >= 0; }
    const std::string &text() const { return address_; }

private:
    std::string address_;
    // The socket form of address_, kept from the successful bind so that the constructor can
    // connect to its own listener.
    sockaddr_in address{};
    int listenFd_ = -1;
    std::vector<int> queued_;
};

TEST(NetBounds, UnansweredConnect_GivesUpWithCanNotConnect) {
    FullBacklogListener unanswering;
    ASSERT_TRUE(unanswering.ready());
    testing::internal::CaptureStdout();
    EXPECT_EQ(Kvex_net_open(unanswering.text().c_str()), -1);
    // The output is the same as for a refused connection, so a caller cannot tell a timeout from a
    // refusal by it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ret=-1\nCan Not Connect ! \n");
    EXPECT_EQ(socketFd, -1);
}

}  // namespace
