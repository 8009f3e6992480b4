// The serving side: TCP, the pseudo-terminal, the quiet period and the control lines.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "printer_host.h"
#include "server/control_protocol.h"

namespace vp {
namespace {

using namespace std::string_literals;
using test::bytesOf;
using test::PrinterHost;

// Returns a connected socket that the caller must close, or -1 with nothing left open. The port is
// always 9100, so hosts are told apart by address alone.
int connectTo(const std::string &address) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(9100);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Gathers up to count bytes and returns fewer on a time-out, a closed connection or an error, so
// callers compare the result instead of checking a code. The five seconds apply to each wait, not
// to the whole call.
Bytes readExactly(int fd, std::size_t count) {
    Bytes out;
    while (out.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        std::uint8_t chunk[256];
        // The request is capped at what is still missing, so later bytes stay in the socket for
        // the next call.
        ssize_t n = read(fd, chunk, std::min(sizeof chunk, count - out.size()));
        if (n <= 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

// True once the peer has closed the connection (within five seconds).
bool closedByPeer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return false;
    char byte;
    // A read of 0 bytes means an orderly close. Data still waiting gives 1 and an error gives -1,
    // and both count as not closed.
    return read(fd, &byte, 1) == 0;
}

// Binary mode keeps the bytes as they are, which the comparison with the sent stream needs. A file
// that cannot be opened gives an empty string.
std::string fileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string withoutExtension(const std::string &path) { return path.substr(0, path.size() - 4); }

TEST(TcpServing, ReceiptIsSavedWithTranscriptAndRawBytes) {
    PrinterHost host;
    int fd = connectTo(host.address());
    ASSERT_GE(fd, 0);
    // The stream holds a text line, a real-time status query and a cut, so one write exercises the
    // reply, the page and both side files.
    const std::string stream = "Hello\n\x10\x04\x01\x1dV\x01"s;
    ASSERT_EQ(write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    EXPECT_EQ(readExactly(fd, 1), Bytes{0x16});
    std::string png = host.waitForPage(1);
    ASSERT_FALSE(png.empty());
    close(fd);
    // The raw file must equal the whole stream, the status query included, although that query
    // prints nothing.
    EXPECT_EQ(fileText(withoutExtension(png) + ".bin"), stream);
    EXPECT_EQ(fileText(withoutExtension(png) + ".txt"),
              "text \"Hello\"\nLF print and line feed\nDLE EOT real-time status: 01\nGS V cut: 01\n");
    test::PngImage image = test::readPng(png);
    EXPECT_EQ(image.width, 640);
}

// The stream has no cut, so closing the socket is what has to finish the page.
TEST(TcpServing, ClosedConnectionEndsTheReceipt) {
    PrinterHost host;
    int fd = connectTo(host.address());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "no cut\n", 7), 7);
    close(fd);
    EXPECT_FALSE(host.waitForPage(1).empty());
}

TEST(TcpServing, QuietPeriodEndsTheReceiptWhileConnected) {
    ServerOptions options;
    options.quietPeriod = std::chrono::milliseconds(100);
    PrinterHost host(options);
    int fd = connectTo(host.address());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "one\n", 4), 4);
    EXPECT_FALSE(host.waitForPage(1).empty());
    // Sent only after the first page has arrived, so it lands in a receipt of its own. Page 2 also
    // shows that the quiet period ended the receipt and not the connection.
    ASSERT_EQ(write(fd, "two\n", 4), 4);
    EXPECT_FALSE(host.waitForPage(2).empty());
    close(fd);
}

TEST(TcpServing, IdleClientIsClosedAndTheWaitingOneServed) {
    ServerOptions options;
    options.idleTimeout = std::chrono::milliseconds(200);
    PrinterHost host(options);
    // Taken before the first connect, so the time measured below can only be longer than the idle
    // time, never shorter.
    const auto connected = std::chrono::steady_clock::now();
    int idle = connectTo(host.address());
    ASSERT_GE(idle, 0);
    // This connection is made while the idle client still holds the printer. Its query is answered
    // once that client has been dropped, and readExactly's five-second wait leaves ample room for
    // the 200 ms.
    int waiting = connectTo(host.address());
    ASSERT_GE(waiting, 0);
    ASSERT_EQ(write(waiting, "\x10\x04\x01", 3), 3);
    EXPECT_EQ(readExactly(waiting, 1), Bytes{0x16});
    EXPECT_TRUE(closedByPeer(idle));
    EXPECT_GE(std::chrono::steady_clock::now() - connected, options.idleTimeout);
    std::vector<std::string> reports = host.reports();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "connection closed: idle for 200 ms"), reports.end());
    close(idle);
    close(waiting);
}

TEST(TcpServing, PollingClientKeepsItsConnection) {
    ServerOptions options;
    options.idleTimeout = std::chrono::milliseconds(400);
    PrinterHost host(options);
    int fd = connectTo(host.address());
    ASSERT_GE(fd, 0);
    // Three time-outs, 1200 ms in all, so a printer that counted from the connect instead of from
    // the last traffic would close the connection within the loop.
    const auto end = std::chrono::steady_clock::now() + 3 * options.idleTimeout;
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_EQ(write(fd, "\x10\x04\x01", 3), 3);
        ASSERT_EQ(readExactly(fd, 1), Bytes{0x16});
        // A quarter of the time-out between queries, in which the printer sends nothing.
        pollfd p{fd, POLLIN, 0};
        // A close would make the socket readable, so a result of 0 also shows that the connection
        // is still up.
        ASSERT_EQ(poll(&p, 1, 100), 0);
    }
    std::vector<std::string> reports = host.reports();
    EXPECT_TRUE(std::none_of(reports.begin(), reports.end(), [](const std::string &line) { return line.starts_with("connection closed"); }));
    close(fd);
}

TEST(PtyServing, SerialClientPrintsAndReadsStatus) {
    ServerOptions options;
    options.pty = true;
    PrinterHost host(options);
    const std::string path = host.server().ptyPath();
    ASSERT_FALSE(path.empty());
    // O_NOCTTY keeps the pseudo-terminal from becoming the test program's controlling terminal.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios line{};
    tcgetattr(fd, &line);
    // Without raw mode the terminal layer would turn the line feed into CR LF on its way out, and
    // would hold back the one-byte status reply until a line end came.
    cfmakeraw(&line);
    // A pseudo-terminal does not run at this speed; it is set so that the server can read it back
    // and report it, which the last check looks for.
    cfsetispeed(&line, B19200);
    cfsetospeed(&line, B19200);
    tcsetattr(fd, TCSANOW, &line);
    const std::string stream = "Serial\n\x10\x04\x04\x1dV\x01"s;
    ASSERT_EQ(write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    EXPECT_EQ(readExactly(fd, 1), Bytes{0x12});
    EXPECT_FALSE(host.waitForPage(1).empty());
    close(fd);
    std::vector<std::string> reports = host.reports();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "serial line: 19200 baud 8N1"), reports.end());
}

struct ControlCase {
    const char *line;
    const char *reply;
};

// One printer runs through all the rows, so their order matters: each reply shows what earlier
// rows changed, as cover=open does from the second row on. The rejected commands must leave the
// state alone.
TEST(ControlProtocol, CommandsChangeTheStateAndAnswer) {
    VirtualPrinter printer;
    const ControlCase cases[] = {
        {"status", "ok drawer=close cover=close cutter-error=off recoverable-error=off unrecoverable-error=off paper=ok"},
        {"cover open", "ok drawer=close cover=open cutter-error=off recoverable-error=off unrecoverable-error=off paper=ok"},
        {"paper near-end", "ok drawer=close cover=open cutter-error=off recoverable-error=off unrecoverable-error=off paper=near-end"},
        {"drawer open", "ok drawer=open cover=open cutter-error=off recoverable-error=off unrecoverable-error=off paper=near-end"},
        {"cutter-error on", "ok drawer=open cover=open cutter-error=on recoverable-error=off unrecoverable-error=off paper=near-end"},
        {"paper empty", "error: paper takes ok, near-end or out"},
        {"cover ajar", "error: cover takes open or close"},
        {"cover", "error: cover needs one value (try help)"},
        {"fly", "error: unknown command fly (try help)"},
        {"", "error: empty command"},
    };
    for (const ControlCase &c : cases) EXPECT_EQ(runControlCommand(printer, c.line).text, c.reply) << c.line;
    // The reply joins the fixed bits 0x12 with 0x04 for the open cover and 0x40 for the error,
    // giving 0x56, so the commands reach the status bytes as well as the text replies.
    EXPECT_EQ(printer.feed(bytesOf("\x10\x04\x02"s)), Bytes{0x56});
    EXPECT_TRUE(runControlCommand(printer, "quit").quit);
    EXPECT_TRUE(runControlCommand(printer, "flush").flush);
}

TEST(ControlProtocol, LocalSocketTakesControlLines) {
    ServerOptions options;
    options.controlSocket = "/tmp/vp-control-test.sock";
    PrinterHost host(options);
    int control = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    // The path and its terminating zero must fit into sun_path, which is a small fixed array.
    std::strcpy(sa.sun_path, options.controlSocket.c_str());
    ASSERT_EQ(connect(control, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    const std::string line = "paper out\n";
    ASSERT_EQ(write(control, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    // Only the start of the reply is read. Waiting for it makes sure the command has been carried
    // out before the status is asked for over the other socket.
    Bytes reply = readExactly(control, 3);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "ok ");
    close(control);

    int fd = connectTo(host.address());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "\x10\x04\x04", 3), 3);
    // Paper out sets 0x60 on top of the fixed bits 0x12, giving 0x72; with paper present the same
    // query gives 0x12 in the serial test.
    EXPECT_EQ(readExactly(fd, 1), Bytes{0x72});
    close(fd);
}

}  // namespace
}  // namespace vp
