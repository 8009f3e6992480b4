// The Windows serial line's primitives on the virtual printer's COM port: the read with a
// deadline, which waits through the line's time-outs and gives the line back to reads
// that return at once.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "device/os_backend.h"

namespace {

using namespace std::chrono_literals;
using ostrel::Framing;
using ostrel::kSerialLine;
using ostrel::LineSetup;
using ostrel::Parity;

class SerialLineRead : public testing::Test {
protected:
    void SetUp() override {
        const char *com = std::getenv("OSTREL_VP_COM");
        if (com == nullptr || *com == '\0') GTEST_SKIP() << "run through with_virtual_printer.sh";
        line_ = kSerialLine.open(com);
        ASSERT_GE(line_, 0);
        ASSERT_EQ(kSerialLine.setFraming(line_, Framing{8, Parity::None, 1, false}), LineSetup::Done);
    }
    void TearDown() override {
        if (line_ >= 0) kSerialLine.close(line_);
    }

    // DLE EOT 1, the printer status request: the printer answers with one byte.
    void askForStatus() const {
        const unsigned char request[3] = {0x10, 0x04, 0x01};
        ASSERT_EQ(kSerialLine.write(line_, request, 3), 3);
    }

    int line_ = -1;
};

TEST_F(SerialLineRead, SilentPrinter_ReadEndsAtItsDeadlineWithNothing) {
    unsigned char buf[4] = {0};
    EXPECT_EQ(kSerialLine.read(line_, buf, sizeof buf, ostrel::deadlineIn(300ms)), 0);
}

TEST_F(SerialLineRead, ReplyArrivingWhileItWaits_IsReturned) {
    askForStatus();
    unsigned char buf[8] = {0};
    ASSERT_EQ(kSerialLine.read(line_, buf, sizeof buf, ostrel::deadlineIn(10s)), 1);
    // A status byte has bits 1 and 4 set and bit 0 and 7 clear.
    EXPECT_EQ(buf[0] & 0x93, 0x12);
}

// After a read that waited, the line returns at once again, as the transport's attempts
// need it.
TEST_F(SerialLineRead, AfterAWaitingRead_ThePassedDeadlineReadReturnsAtOnce) {
    unsigned char buf[4] = {0};
    EXPECT_EQ(kSerialLine.read(line_, buf, sizeof buf, ostrel::deadlineIn(100ms)), 0);
    EXPECT_EQ(kSerialLine.read(line_, buf, sizeof buf, ostrel::kNoWait), 0);
    askForStatus();
    int got = 0;
    for (int attempt = 0; attempt < 100 && got == 0; ++attempt) {
        got = kSerialLine.read(line_, buf, sizeof buf, ostrel::kNoWait);
        if (got == 0) Sleep(50);
    }
    EXPECT_EQ(got, 1);
}

TEST(SerialLine, NoSuchPort_OpensNothing) { EXPECT_EQ(kSerialLine.open("COM250"), -1); }

}  // namespace
