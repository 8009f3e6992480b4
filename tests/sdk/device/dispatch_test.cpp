/*
 * Runs the port calls against a fake printer on the network and checks their return codes, the
 * bytes sent, the log lines and the global record al. A successful OpenPort stores the port kind
 * in al, and ClosePort goes by that kind, while writeData and readData go by the kind in the
 * record they are given. The calls share process-wide state: al, the socket, the log and the
 * command buffers. The fixture therefore clears the log and al before each test and closes a
 * socket left open after it. Several tests compare the whole log, so they depend on that clean
 * start.
 */
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fake_printer.h"
#include "ostrel.h"
#include "test_log.h"

namespace {

using ostrel::test::Bytes;
using ostrel::test::FakePrinter;
using ostrel::test::logHas;
using ostrel::test::logTexts;

class Dispatch : public testing::Test {
protected:
    // A cleared record has the kind PORT_USB, which the test of opens without a path counts on.
    void SetUp() override {
        ostrel::test::clearLog();
        al = PortAttribute{};
    }
    // A test that has closed its session leaves socketFd at -1. Otherwise the session is closed
    // here, so that the next test does not inherit it.
    void TearDown() override {
        if (socketFd != -1) Kvex_net_close();
    }

    // Opens a network session to the fake printer.
    void openNet() { ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0); }

    // The length is passed apart from the text, so that blocks with a NUL inside or a length of 0
    // can be sent. The record is local: a length that writeData stores in it is lost to the
    // caller.
    int writeText(const char *text, int len) {
        PortAttribute attr{PORT_NET, reinterpret_cast<unsigned char *>(const_cast<char *>(text)), len, 0};
        return writeData(&attr);
    }

    // Each test gets its own printer. It outlives TearDown, so the session is closed before the
    // printer goes away.
    FakePrinter printer;
};

// A call with a bad port kind, its name for the failure message and the code it must return.
struct UnknownKindCase {
    const char *call;
    std::function<int()> run;
    int expected;
};

// The refusal goes to standard output, leaves the log empty and does not touch the kind in al.
// setAttribute answers -1 where the other calls answer -5.
TEST_F(Dispatch, UnknownPortKindIsRefusedOnTheConsoleWithoutLogging) {
    unsigned char byte = 0;
    PortAttribute bad{3, &byte, 1, 0};
    const UnknownKindCase cases[] = {
        {"OpenPort(3)", [] { return OpenPort(3, "x"); }, -5},
        {"OpenPort(-1)", [] { return OpenPort(-1, nullptr); }, -5},
        {"writeData", [&] { return writeData(&bad); }, -5},
        {"readData", [&] { return readData(&bad); }, -5},
        {"setAttribute(3)", [] { return setAttribute(3); }, -1},
        {"ClosePort", [] {
             // ClosePort takes no kind and reads it from al, so the bad one is put there for the
             // call and then taken back for the check that follows each case.
             al.portType = 7;
             int ret = ClosePort();
             al.portType = PORT_NET;
             return ret;
         }, -5},
    };
    al.portType = PORT_NET;
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.run(), c.expected) << c.call;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Please enter port macros\n") << c.call;
        EXPECT_EQ(al.portType, PORT_NET) << c.call;
    }
    EXPECT_TRUE(logTexts().empty());
}

// The kinds are known here, so the answer is -1 with a log line, not the -5 of an unknown kind.
TEST_F(Dispatch, SerialOrNetOpenWithoutPathIsRefusedAndLogged) {
    EXPECT_EQ(OpenPort(PORT_SERIAL, nullptr), -1);
    EXPECT_EQ(OpenPort(PORT_NET, nullptr), -1);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"When the port is a serial port, the parameter cannot be empty",
                                                    "When the port is a net port, the parameter cannot be empty"}));
    EXPECT_EQ(al.portType, PORT_USB);
}

// Works with or without a USB printer attached: it compares the two outcomes with each other and
// closes the port if the second open succeeded.
TEST_F(Dispatch, UsbOpenIgnoresThePath) {
    int withNull = OpenPort(PORT_USB, nullptr);
    auto linesWithNull = logTexts();
    ostrel::test::clearLog();
    int withText = OpenPort(PORT_USB, "anything");
    EXPECT_EQ(withNull, withText);
    EXPECT_EQ(linesWithNull, logTexts());
    if (withText == 0) Kvex_usb_close();
}

TEST_F(Dispatch, NetOpenLogsOkAndSetsThePortKind) {
    openNet();
    EXPECT_EQ(al.portType, PORT_NET);
    EXPECT_TRUE(logHas("Kvex_net_open() ok ret=0\n"));
}

// 999 is out of range for a part of an IPv4 address, so the open fails. The kind in al must then
// still be the one set before.
TEST_F(Dispatch, FailedOpenLogsAndLeavesThePortKind) {
    al.portType = PORT_USB;
    testing::internal::CaptureStdout();
    EXPECT_EQ(OpenPort(PORT_NET, "999.0.0.1"), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(logHas("Kvex_net_open() fail ret=-1\n"));
    EXPECT_EQ(al.portType, PORT_USB);
}

// A length of 0 asks writeData to measure the text up to its NUL. For "ABC" that gives 3, which is
// returned and also written back into the record.
TEST_F(Dispatch, WriteOfTextWithZeroLengthSendsTheTextAndStoresItsLength) {
    openNet();
    unsigned char text[] = "ABC";
    PortAttribute attr{PORT_NET, text, 0, 0};
    EXPECT_EQ(writeData(&attr), 3);
    EXPECT_EQ(attr.cmdBufLen, 3);
    ASSERT_TRUE(printer.waitForBytes(3));
    EXPECT_EQ(printer.received(), (Bytes{'A', 'B', 'C'}));
}

// The text starts with a NUL, so its measured length is 0. The "!" sent afterwards is a marker:
// bytes arrive in order, so receiving it alone proves that nothing went out before it.
TEST_F(Dispatch, WriteOfZeroLengthBlockStartingWithNulSendsNothing) {
    openNet();
    EXPECT_EQ(writeText("\0xyz", 0), 0);
    EXPECT_EQ(writeText("!", 1), 1);
    ASSERT_TRUE(printer.waitForBytes(1));
    EXPECT_EQ(printer.received(), (Bytes{'!'}));
}

// No port is open here, so these refusals come from the checks on the record itself. Each one logs
// its own reason, in the order of the calls.
TEST_F(Dispatch, NullRecordOrBufferOrNegativeLengthIsRefusedAndLogged) {
    PortAttribute noBuffer{PORT_NET, nullptr, 4, 0};
    unsigned char byte = 0;
    PortAttribute negative{PORT_NET, &byte, -2, 0};
    EXPECT_EQ(writeData(&noBuffer), -1);
    EXPECT_EQ(readData(&noBuffer), -1);
    EXPECT_EQ(writeData(nullptr), -1);
    EXPECT_EQ(readData(nullptr), -1);
    EXPECT_EQ(writeData(&negative), -1);
    EXPECT_EQ(readData(&negative), -1);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{
                              "writeData attr->cmdBuf null", "readData attr->cmdBuf null", "writeData attr null",
                              "readData attr null", "writeData attr->cmdBufLen<0! cmdBufLen=-2",
                              "readData attr->cmdBufLen<0! cmdBufLen=-2"}));
}

// The reply is set up before the query is sent. A read that succeeds must add no line of its own
// to the log, unlike the read of a closed connection.
TEST_F(Dispatch, ReadReturnsTheReplyWithoutADispatchLine) {
    printer.reply({0x1d, 0x49, 0x42}, {'M', 'T', 'X'});
    openNet();
    ASSERT_EQ(writeText("\x1d\x49\x42", 3), 3);
    unsigned char reply[3] = {};
    PortAttribute attr{PORT_NET, reply, 3, 0};
    EXPECT_EQ(readData(&attr), 3);
    EXPECT_EQ(std::memcmp(reply, "MTX", 3), 0);
    EXPECT_EQ(attr.sleepTime, 0);
    for (const auto &text : logTexts()) EXPECT_EQ(text.find("Kvex_net_read"), std::string::npos) << text;
}

// A connection closed by the printer reads as 0 bytes, not as an error, but it does leave a log
// line.
TEST_F(Dispatch, ReadOfAClosedConnectionLogsNotData) {
    printer.hangUpOn({0x10, 0x04, 0x01}, FakePrinter::Hangup::Close);
    openNet();
    ASSERT_EQ(writeText("\x10\x04\x01", 3), 3);
    unsigned char reply = 0;
    PortAttribute attr{PORT_NET, &reply, 1, 0};
    EXPECT_EQ(readData(&attr), 0);
    EXPECT_TRUE(logHas("Kvex_net_read not data ret:0\n"));
}

// Closing leaves PORT_NET in al, and the write names that kind too. It therefore reaches the
// network transport and fails there with -1.
TEST_F(Dispatch, CommandAfterNetCloseFailsAndLogsTheWriteError) {
    openNet();
    ASSERT_EQ(ClosePort(), 0);
    EXPECT_TRUE(logHas("Kvex_net_close() ok ret=0\n"));
    EXPECT_EQ(al.portType, PORT_NET);
    EXPECT_EQ(writeText("\x1b\x40", 2), -1);
    EXPECT_TRUE(logHas("Kvex_net_write err:-1\n"));
}

// The kind is still PORT_NET after the first close, so the second one goes to the network
// transport again and finds no session.
TEST_F(Dispatch, ClosingNetTwiceLogsTheFailure) {
    openNet();
    ASSERT_EQ(ClosePort(), 0);
    EXPECT_EQ(ClosePort(), -1);
    EXPECT_TRUE(logHas("Kvex_net_close() fail ret=-1\n"));
}

// Unlike the network port, a USB port with nothing open closes with success.
TEST_F(Dispatch, ClosingUsbWithNothingOpenSucceeds) {
    al.portType = PORT_USB;
    EXPECT_EQ(ClosePort(), 0);
    EXPECT_TRUE(logHas("Kvex_usb_close() ok ret=0\n"));
}

struct ErrorStatusCase {
    std::uint8_t reply;
    int expected;
};

// The byte 0x12 is the plain answer and gives 0. Bit 0x20 adds 1 and bit 0x40 adds 2, so 0x72
// gives 3. Extra bits, as in 0x1a and 0x16, or missing fixed bits, as in 0x00, give -1.
TEST_F(Dispatch, QueryErrStateDecodesTheErrorStatusByte) {
    const ErrorStatusCase cases[] = {{0x12, 0}, {0x32, 1}, {0x52, 2}, {0x72, 3}, {0x1a, -1}, {0x16, -1}, {0x00, -1}};
    for (const auto &c : cases) {
        // A new printer for each case keeps the received bytes down to this one query.
        FakePrinter statusPrinter;
        statusPrinter.reply({0x10, 0x04, 0x03}, {c.reply});
        ASSERT_EQ(OpenPort(PORT_NET, statusPrinter.address().c_str()), 0);
        EXPECT_EQ(QueryErrState(), c.expected) << "reply " << int(c.reply);
        EXPECT_EQ(statusPrinter.received(), (Bytes{0x10, 0x04, 0x03}));
        ClosePort();
    }
}

// The query went out but no answer came, which gives -3. A port that is already closed gives -1,
// the same as an unreadable status byte.
TEST_F(Dispatch, QueryErrStateWithoutReplyIsMinusThree) {
    printer.hangUpOn({0x10, 0x04, 0x03}, FakePrinter::Hangup::Close);
    openNet();
    EXPECT_EQ(QueryErrState(), -3);
}

TEST_F(Dispatch, QueryErrStateOnAClosedPortIsMinusOne) {
    openNet();
    ClosePort();
    EXPECT_EQ(QueryErrState(), -1);
}

// setAttribute works on the global al and drops the old buffer and lengths along with the kind.
TEST_F(Dispatch, SetAttributeClearsTheRecordAndStoresTheKind) {
    unsigned char byte = 0;
    al = PortAttribute{PORT_USB, &byte, 5, 10};
    EXPECT_EQ(setAttribute(PORT_SERIAL), 0);
    EXPECT_EQ(al.portType, PORT_SERIAL);
    EXPECT_EQ(al.cmdBuf, nullptr);
    EXPECT_EQ(al.cmdBufLen, 0);
    EXPECT_EQ(al.sleepTime, 0);
}

// Unlike setAttribute, this clears the record it is given and keeps its kind. It returns the same
// pointer.
TEST_F(Dispatch, EmptyAttributeKeepsThePortKind) {
    unsigned char byte = 0;
    PortAttribute attr{PORT_NET, &byte, 5, 10};
    EXPECT_EQ(emptyAttribute(&attr), &attr);
    EXPECT_EQ(attr.portType, PORT_NET);
    EXPECT_EQ(attr.cmdBuf, nullptr);
    EXPECT_EQ(attr.cmdBufLen, 0);
    EXPECT_EQ(attr.sleepTime, 0);
}

// Resetting writes a zero into the first byte of each buffer and leaves the rest, so 0xbb and 0xdd
// are still there afterwards. The lengths, not the buffer contents, tell what is valid.
TEST_F(Dispatch, InitGlobalVarResetsLengthsAndFirstBytesOnly) {
    gCmdBuf[0] = 0xaa;
    gCmdBuf[1] = 0xbb;
    gRcvBuf[0] = 0xcc;
    gRcvBuf[1] = 0xdd;
    gCmdBufLen = 7;
    gRcvBufLen = 9;
    InitGlobalVar();
    EXPECT_EQ(gCmdBufLen, 0);
    EXPECT_EQ(gRcvBufLen, 0);
    EXPECT_EQ(gCmdBuf[0], 0);
    EXPECT_EQ(gCmdBuf[1], 0xbb);
    EXPECT_EQ(gRcvBuf[0], 0);
    EXPECT_EQ(gRcvBuf[1], 0xdd);
    // Taking the lock without waiting shows that the mutex is usable and was not left locked. It
    // is global, so it must be released again.
    EXPECT_EQ(pthread_mutex_trylock(&gPUsb_mutex), 0);
    pthread_mutex_unlock(&gPUsb_mutex);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"KVEXHWPrinter InitGlobalVar() begin...",
                                                    "KVEXHWPrinter InitGlobalVar() finished."}));
}

}  // namespace
