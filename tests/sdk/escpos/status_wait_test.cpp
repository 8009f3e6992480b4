// POS_Status_WaitPrinted, POS_Status_SetAutoStatus and POS_Status_ReadEvent against the
// scripted loopback printer: the bytes each sends, the codes a wait that runs out gets
// from the printer's DLE EOT 2 answer, and automatic status messages kept aside.
#include <algorithm>
#include <string>
#include <vector>

#include "printer_session.h"

namespace ostrel::test {
namespace {

// DLE EOT 2, the real-time request that a wait falls back on to learn why no confirmation came.
const Bytes kWhyRequest = {0x10, 0x04, 0x02};
// The length 0x06 0x00, low byte first, counts the two 0x30 bytes and the four identifier
// characters after them, so the whole command is 5 + 6 = 11 bytes.
const Bytes kTaskRequestStart = {0x1d, '(', 'H', 0x06, 0x00, 0x30, 0x30};

// The four characters of every GS ( H fn 48 in what the printer received.
std::vector<std::string> processIds(const Bytes &received) {
    std::vector<std::string> ids;
    // Moving on by one byte after a hit keeps the next search from finding the same command again.
    for (auto at = received.begin();
         (at = std::search(at, received.end(), kTaskRequestStart.begin(), kTaskRequestStart.end())) != received.end(); ++at) {
        // Seven fixed bytes and four characters are needed; a command cut off at the end is left
        // out rather than read past the buffer.
        if (received.end() - at < 11) break;
        ids.emplace_back(at + 7, at + 11);
    }
    return ids;
}

struct WhyCase {
    unsigned char offlineStatus;
    int code;
};

// The fake printer has no reply to GS ( H, so the 100 ms run out in each case and the code rests
// on the DLE EOT 2 answer alone.
TEST(WaitPrinted, RunningOutAsksDleEot2AndReturnsWhatItSays) {
    // 0x12 is the answer without faults; 0x04 adds cover open, 0x20 paper end and 0x40 error. 0x36
    // is 0x12 + 0x04 + 0x20, and cover open wins with -5.
    const WhyCase cases[] = {
        {0x12, -3},  // answers, no fault: still printing
        {0x16, -5},  // cover open
        {0x32, -4},  // paper end
        {0x52, -6},  // error
        {0x36, -5},  // cover open and paper end: the cover first
    };
    // Each case gets its own printer and session, so the received bytes start with this wait's
    // request.
    for (const WhyCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "answer 0x" << std::hex << int{c.offlineStatus});
        FakePrinter printer;
        printer.reply(kWhyRequest, {c.offlineStatus});
        ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0);
        EXPECT_EQ(POS_Status_WaitPrinted(100), c.code);
        const Bytes received = printer.received();
        // 11 bytes of GS ( H and 3 of DLE EOT 2; the comparisons below index into both parts.
        ASSERT_EQ(received.size(), 14u);
        EXPECT_TRUE(std::equal(kTaskRequestStart.begin(), kTaskRequestStart.end(), received.begin()));
        EXPECT_TRUE(std::equal(kWhyRequest.begin(), kWhyRequest.end(), received.begin() + 11));
        ClosePort();
    }
}

// The printer's confirmation carries the identifier back, so one used twice in a row would let a
// late answer to the previous wait pass for the current one.
TEST(WaitPrinted, IdentifiersAreFourDigitsNeverThePreviousNorTheTaskStatusOne) {
    FakePrinter printer;
    printer.reply(kWhyRequest, {0x12});
    ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(POS_Status_WaitPrinted(20), -3);
    ClosePort();
    const std::vector<std::string> ids = processIds(printer.received());
    ASSERT_EQ(ids.size(), 5u);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_TRUE(std::all_of(ids[i].begin(), ids[i].end(), [](char ch) { return ch >= '0' && ch <= '9'; })) << ids[i];
        EXPECT_NE(ids[i], "1234");
        if (i > 0) {
            EXPECT_NE(ids[i], ids[i - 1]);
        }
    }
}

TEST(WaitPrinted, SilentOrGonePrinterGivesNoAnswer) {
    {
        // This printer keeps the connection but answers neither request, which gives the same -7
        // as a connection that has ended.
        FakePrinter silent;
        ASSERT_EQ(OpenPort(PORT_NET, silent.address().c_str()), 0);
        EXPECT_EQ(POS_Status_WaitPrinted(100), -7);
        ClosePort();
    }
    FakePrinter gone;
    // GS a 0 serves only as a trigger here: SetAutoStatus(0) sends it and returns 0 without
    // needing an answer, so the connection can end right after it.
    gone.hangUpOn({0x1d, 'a', 0x00}, FakePrinter::Hangup::Close);
    ASSERT_EQ(OpenPort(PORT_NET, gone.address().c_str()), 0);
    ASSERT_EQ(POS_Status_SetAutoStatus(0), 0);  // the printer goes after this
    ASSERT_TRUE(gone.waitForDisconnect());
    EXPECT_EQ(POS_Status_WaitPrinted(30000), -7);
    ClosePort();
}

// Reading the answer to DLE EOT 2 means passing over two four-byte messages first; they are queued
// in order and handed out later by ReadEvent. Its 0 means a message with no flag set, -2 that no
// message is waiting, and -4 that automatic status is off.
TEST(AutoStatus, SendsGsAAndKeepsMessagesReadBesideOtherAnswers) {
    FakePrinter printer;
    printer.reply({0x1d, 'a', 0x0f}, {0x14, 0x00, 0x00, 0x00});  // all well, at once
    // A message (paper near end) ahead of the answer to DLE EOT 2.
    printer.reply(kWhyRequest, {0x14, 0x00, 0x03, 0x00, 0x12});
    ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0);
    EXPECT_EQ(POS_Status_ReadEvent(0), -4);
    ASSERT_EQ(POS_Status_SetAutoStatus(15), 0);
    // The plain answer 0x12 has bit 1 set, while the first byte of each message here has it clear;
    // that tells them apart in one stream.
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(2), 0);
    EXPECT_EQ(POS_Status_ReadEvent(0), 0);
    EXPECT_EQ(POS_Status_ReadEvent(0), OSTREL_EVENT_PAPER_NEAR_END);
    EXPECT_EQ(POS_Status_ReadEvent(0), -2);
    ASSERT_EQ(POS_Status_SetAutoStatus(0), 0);
    EXPECT_EQ(POS_Status_ReadEvent(0), -4);
    const Bytes expected = {0x1d, 'a', 0x0f, 0x10, 0x04, 0x02, 0x1d, 'a', 0x00};
    ASSERT_TRUE(printer.waitForBytes(expected.size()));
    EXPECT_EQ(printer.received(), expected);
    ClosePort();
}

// Measured against the all-well message 0x14 0x00 0x00 0x00, the drawer flag comes from a cleared
// bit (0x10 lacks 0x04), the others from set bits, such as 0x34 = 0x14 + 0x20 for the cover.
TEST(AutoStatus, EveryFlagComesFromItsBit) {
    const struct {
        Bytes message;
        int flags;
    } cases[] = {
        {{0x10, 0x00, 0x00, 0x00}, OSTREL_EVENT_DRAWER_OPEN},
        {{0x1c, 0x00, 0x00, 0x00}, OSTREL_EVENT_OFFLINE},
        {{0x34, 0x00, 0x00, 0x00}, OSTREL_EVENT_COVER_OPEN},
        {{0x54, 0x00, 0x00, 0x00}, OSTREL_EVENT_FEED_BUTTON},
        {{0x14, 0x00, 0x03, 0x00}, OSTREL_EVENT_PAPER_NEAR_END},
        {{0x14, 0x00, 0x0c, 0x00}, OSTREL_EVENT_PAPER_OUT},
        {{0x14, 0x08, 0x00, 0x00}, OSTREL_EVENT_CUTTER_ERROR},
        {{0x14, 0x20, 0x00, 0x00}, OSTREL_EVENT_UNRECOVERABLE},
        {{0x14, 0x40, 0x00, 0x00}, OSTREL_EVENT_RECOVERABLE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        FakePrinter printer;
        // The seven bytes of the task answer have to be skipped as a unit: its '4' is 0x34, which
        // on its own looks like the first byte of a cover-open message.
        Bytes answer = {0x37, 0x22, '1', '2', '3', '4', 0x00, 0x12};  // skipped: not a message
        answer.insert(answer.end(), c.message.begin(), c.message.end());
        printer.reply({0x1d, 'a', 0x0f}, answer);
        ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0);
        ASSERT_EQ(POS_Status_SetAutoStatus(15), 0);
        EXPECT_EQ(POS_Status_ReadEvent(30000), c.flags);
        ClosePort();
    }
}

TEST(AutoStatus, ReadEventSeesTheConnectionEnd) {
    FakePrinter printer;
    printer.hangUpOn({0x1d, 'a', 0x01}, FakePrinter::Hangup::Close);
    ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0);
    ASSERT_EQ(POS_Status_SetAutoStatus(1), 0);
    EXPECT_EQ(POS_Status_ReadEvent(30000), -3);
    ClosePort();
    // A new session starts with automatic status off.
    FakePrinter next;
    // -4 rather than -3 shows that neither the setting nor the lost connection carries over.
    ASSERT_EQ(OpenPort(PORT_NET, next.address().c_str()), 0);
    EXPECT_EQ(POS_Status_ReadEvent(0), -4);
    ClosePort();
}

// The values lie just outside the accepted ranges: 1 to 600000 for WaitPrinted, 0 to 15 for
// SetAutoStatus, 0 to 600000 for ReadEvent. ReadEvent checks its range first, since with automatic
// status off it would otherwise return -4.
TEST(PrintedConfirmation, OutOfRangeArgumentsSendNothing) {
    FakePrinter printer;
    ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0);
    EXPECT_EQ(POS_Status_WaitPrinted(0), -1);
    EXPECT_EQ(POS_Status_WaitPrinted(600001), -1);
    EXPECT_EQ(POS_Status_SetAutoStatus(-1), -1);
    EXPECT_EQ(POS_Status_SetAutoStatus(16), -1);
    EXPECT_EQ(POS_Status_ReadEvent(-1), -1);
    EXPECT_EQ(POS_Status_ReadEvent(600001), -1);
    ClosePort();
    EXPECT_TRUE(printer.received().empty());
}

}  // namespace
}  // namespace ostrel::test
