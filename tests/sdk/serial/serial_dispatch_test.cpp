// The dispatch driving a pseudo-terminal as port kind 1: open, receipt, status, close.
#include <termios.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "ostrel.h"
#include "pty_line.h"
#include "sample_receipt.h"
#include "test_log.h"

namespace {

using ostrel::test::Bytes;
using ostrel::test::clearLog;
using ostrel::test::logHas;
using ostrel::test::logTexts;
using ostrel::test::PtyLine;

const Bytes kErrorStatusRequest = {0x10, 0x04, 0x03};

// Runs the port dispatch against a pseudo-terminal that plays the printer. The open descriptor is
// the global serialFd, so TearDown closes whatever a test leaves open and skips the call when the
// test has closed the port itself.
class SerialPort : public ::testing::Test {
protected:
    void SetUp() override { clearLog(); }
    void TearDown() override {
        if (serialFd != -1) Kvex_serial_close();
    }

    // Opening comes first because speed and framing are applied to the open line. Kvex_set_parity
    // also discards unread input, so a printer answer must not be on its way before this returns.
    void openPrinterLine() {
        ASSERT_EQ(OpenPort(PORT_SERIAL, line.devicePath().c_str()), 0);
        Kvex_set_speed(115200);
        ASSERT_EQ(Kvex_set_parity(8, 1, 'n'), 0);
    }

    PtyLine line;
};

TEST_F(SerialPort, OpenPort_SerialPath_OpensTheLineAndSelectsIt) {
    EXPECT_EQ(OpenPort(PORT_SERIAL, line.devicePath().c_str()), 0);

    EXPECT_EQ(al.portType, PORT_SERIAL);
    EXPECT_NE(serialFd, -1);
    EXPECT_TRUE(logHas("Kvex_serial_open() ok ret=0\n"));
}

// A failed open must not select the serial port. The check relies on the port kind being PORT_USB
// when the test starts.
TEST_F(SerialPort, OpenPort_MissingDevice_FailsAndKeepsThePortKind) {
    EXPECT_EQ(OpenPort(PORT_SERIAL, "/dev/no-such-serial-line"), -1);

    EXPECT_EQ(al.portType, PORT_USB);
    EXPECT_TRUE(logHas("Kvex_serial_open() fail ret=-1\n"));
}

TEST_F(SerialPort, ClosePort_Twice_SecondReportsNothingOpen) {
    openPrinterLine();

    EXPECT_EQ(ClosePort(), 0);
    EXPECT_EQ(ClosePort(), -1);

    EXPECT_TRUE(logHas("Kvex_serial_close() ok ret=0\n"));
    EXPECT_TRUE(logHas("Kvex_serial_close() fail ret=-1\n"));
    // Closing does not reset the port kind: it still names the serial port although nothing is
    // open.
    EXPECT_EQ(al.portType, PORT_SERIAL);
}

// The line must carry the receipt transfers in order and then the three bytes of the status
// request, with nothing between or after them. The reply 0x12 stands for a printer without error,
// which QueryErrState turns into 0.
TEST_F(SerialPort, Receipt_ArrivesByteExactAndStatusIsAnswered) {
    line.reply(kErrorStatusRequest, {0x12});
    openPrinterLine();
    const auto receipt = ostrel::test::sampleReceipt();

    for (const Bytes &transfer : receipt) {
        ASSERT_EQ(ostrel::test::sendThroughDispatch(transfer), static_cast<int>(transfer.size()));
    }
    EXPECT_EQ(QueryErrState(), 0);
    EXPECT_EQ(ClosePort(), 0);

    Bytes expected = ostrel::test::joined(receipt);
    expected.insert(expected.end(), kErrorStatusRequest.begin(), kErrorStatusRequest.end());
    ASSERT_TRUE(line.waitForBytes(expected.size()));
    EXPECT_EQ(line.received(), expected);
}

TEST_F(SerialPort, ReceiptCommands_ArriveAsOverTheNetworkAndStatusIsAnswered) {
    const Bytes reference = ostrel::test::receiptWithCommandsOverTheNetwork();
    // An empty reference would reduce the comparison below to the status request alone, so the
    // test stops here if the network run produced nothing.
    ASSERT_FALSE(reference.empty());
    const Bytes paperStatusRequest = {0x10, 0x04, 0x04};
    line.reply(paperStatusRequest, {0x12});
    openPrinterLine();

    EXPECT_EQ(ostrel::test::printReceiptWithCommands(), 0);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(4), 0) << "paper present";

    Bytes expected = reference;
    expected.insert(expected.end(), paperStatusRequest.begin(), paperStatusRequest.end());
    ASSERT_TRUE(line.waitForBytes(expected.size()));
    EXPECT_EQ(line.received(), expected);
}

// 0x72 is the error-free answer 0x12 with the bits 0x20 and 0x40 added, and that pair must come
// back as 3.
TEST_F(SerialPort, QueryErrState_PrinterReportsError_DecodesIt) {
    line.reply(kErrorStatusRequest, {0x72});
    openPrinterLine();

    EXPECT_EQ(QueryErrState(), 3);
}

TEST_F(SerialPort, QueryErrState_SilentPrinter_GivesUpAfterFiveAttempts) {
    openPrinterLine();
    // Drops the lines logged while opening, so the read attempts found below belong to this query.
    clearLog();

    EXPECT_EQ(QueryErrState(), -3);

    ASSERT_TRUE(line.waitForBytes(kErrorStatusRequest.size()));
    // The request appears once on the line: the five attempts repeat the read, not the question.
    EXPECT_EQ(line.received(), kErrorStatusRequest);
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_TRUE(logHas("KVEXHWPrinter Kvex_serial_read() 1 read() ii=" + std::to_string(attempt) + ",ret=0"));
    }
    // Attempts are numbered from 0, so five of them end at ii=4 and a line with ii=5 would be a
    // sixth.
    EXPECT_FALSE(logHas("KVEXHWPrinter Kvex_serial_read() 1 read() ii=5,ret=0"));
    EXPECT_TRUE(logHas("Kvex_serial_read not data ret:0,sleepTime:5\n"));
}

}  // namespace
