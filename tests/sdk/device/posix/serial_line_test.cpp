// The POSIX serial line's primitives on a real pseudo-terminal: the read with a deadline
// and the line settings it relies on.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "device/os_backend.h"
#include "pty_line.h"

namespace {

using namespace std::chrono_literals;
using ostrel::Framing;
using ostrel::kSerialLine;
using ostrel::LineSetup;
using ostrel::Parity;
using ostrel::test::Bytes;
using ostrel::test::PtyLine;

// The SDK's side of a pseudo-terminal, opened and set to 8N1: reads return at once.
class SerialLineRead : public ::testing::Test {
protected:
    void SetUp() override {
        line_ = kSerialLine.open(pty_.devicePath().c_str());
        ASSERT_GE(line_, 0);
        ASSERT_EQ(kSerialLine.setFraming(line_, Framing{8, Parity::None, 1, false}), LineSetup::Done);
    }
    void TearDown() override {
        if (line_ >= 0) kSerialLine.close(line_);
    }

    PtyLine pty_;
    int line_ = -1;
};

TEST_F(SerialLineRead, SilentPrinter_ReadEndsAtItsDeadlineWithNothing) {
    unsigned char buf[4] = {0};
    EXPECT_EQ(kSerialLine.read(line_, buf, sizeof buf, ostrel::deadlineIn(200ms)), 0);
}

TEST_F(SerialLineRead, BytesArrivingWhileItWaits_AreReturned) {
    std::thread printer([this] {
        std::this_thread::sleep_for(200ms);
        pty_.send({0x12, 0x34, 0x56});
    });
    unsigned char buf[8] = {0};
    const int got = kSerialLine.read(line_, buf, sizeof buf, ostrel::deadlineIn(10s));
    printer.join();
    ASSERT_EQ(got, 3);
    EXPECT_EQ(Bytes(buf, buf + got), (Bytes{0x12, 0x34, 0x56}));
}

TEST_F(SerialLineRead, MoreThanAsked_TheRestStaysOnTheLine) {
    pty_.send({0x01, 0x02, 0x03});
    ASSERT_TRUE(pty_.waitDelivered());
    unsigned char first[1] = {0};
    ASSERT_EQ(kSerialLine.read(line_, first, 1, ostrel::deadlineIn(5s)), 1);
    EXPECT_EQ(first[0], 0x01);
    unsigned char rest[4] = {0};
    ASSERT_EQ(kSerialLine.read(line_, rest, sizeof rest, ostrel::deadlineIn(5s)), 2);
    EXPECT_EQ(Bytes(rest, rest + 2), (Bytes{0x02, 0x03}));
}

// With the deadline passed the read takes what the line holds, as the line is set.
TEST_F(SerialLineRead, PassedDeadline_TakesWhatIsThereWithoutWaiting) {
    unsigned char buf[4] = {0};
    EXPECT_EQ(kSerialLine.read(line_, buf, sizeof buf, ostrel::kNoWait), 0);
    pty_.send({0x7F});
    ASSERT_TRUE(pty_.waitDelivered());
    EXPECT_EQ(kSerialLine.read(line_, buf, sizeof buf, ostrel::kNoWait), 1);
    EXPECT_EQ(buf[0], 0x7F);
}

TEST(SerialLine, NoLine_ReadFailsAndSettingsAreNotRead) {
    unsigned char buf[1] = {0};
    EXPECT_EQ(kSerialLine.read(-1, buf, 1, ostrel::kNoWait), -1);
    EXPECT_FALSE(kSerialLine.readable(-1));
    EXPECT_EQ(kSerialLine.setFraming(-1, Framing{8, Parity::None, 1, false}), LineSetup::NotRead);
}

}  // namespace
