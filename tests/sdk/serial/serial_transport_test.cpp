// The serial transport on real pseudo-terminals (and a real file system for failed writes).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ostrel.h"
#include "pty_line.h"
#include "test_log.h"

namespace {

using ostrel::test::Bytes;
using ostrel::test::clearLog;
using ostrel::test::logHas;
using ostrel::test::logTexts;
using ostrel::test::PtyLine;

// Adds the tag that the transport's own log lines start with. The dispatch logs some lines without
// it, so a text must be looked up in the form its writer uses.
std::string printer(const std::string &text) { return "KVEXHWPrinter " + text; }

// Test data in which a lost, repeated or swapped block shows. With i * 7 alone the bytes would
// repeat every 256, making all 1024-byte blocks equal. Adding i / 256 shifts each stretch: byte 0
// is 0, while byte 1024 is 7168 + 4, which is 4 after the cast to eight bits.
Bytes pattern(std::size_t len) {
    Bytes bytes(len);
    for (std::size_t i = 0; i < len; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

// Counts by prefix because the read lines end in values that vary, such as ii and ret. rfind with
// position 0 can match only at the start of the text.
int countLogLinesStartingWith(const std::string &prefix) {
    auto texts = logTexts();
    return static_cast<int>(
        std::count_if(texts.begin(), texts.end(), [&](const std::string &t) { return t.rfind(prefix, 0) == 0; }));
}

// Rows of the parameter tables print (and name their tests) by their `name`.
template <typename Case>
    requires requires(const Case &c) { c.name; }
std::ostream &operator<<(std::ostream &out, const Case &c) {
    return out << c.name;
}

// Base for the tests that call the serial functions directly, without the dispatch. PtyLine is the
// printer's end and the global serialFd is the SDK's end. Each test starts with an empty log, and
// TearDown closes the descriptor so that it does not stay open into the next test.
class SerialTransport : public ::testing::Test {
protected:
    void SetUp() override { clearLog(); }
    void TearDown() override {
        if (serialFd != -1) Kvex_serial_close();
    }

    // Opens the line as an application does: open, then framing 8N1 (raw, reads return at once).
    void openRawLine() {
        ASSERT_EQ(Kvex_serial_open(line.devicePath().c_str()), 0);
        ASSERT_EQ(Kvex_set_parity(8, 1, 'n'), 0);
    }

    // Asks the terminal through the SDK's own descriptor, so the result is what the driver
    // accepted and not merely what was requested.
    termios sdkLineSettings() {
        termios settings{};
        EXPECT_EQ(tcgetattr(serialFd, &settings), 0);
        return settings;
    }

    PtyLine line;
};

// The log is compared as a whole list, so an additional line or a changed order fails too. It also
// shows that opening runs InitGlobalVar before it finishes.
TEST_F(SerialTransport, Open_ByPath_HoldsTheTerminalAndLogsEachStep) {
    ASSERT_EQ(Kvex_serial_open(line.devicePath().c_str()), 0);

    ASSERT_NE(serialFd, -1);
    EXPECT_TRUE(isatty(serialFd));
    EXPECT_EQ(std::string(ttyname(serialFd)), line.devicePath());
    EXPECT_EQ(fcntl(serialFd, F_GETFL) & O_ACCMODE, O_RDWR);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{printer("Kvex_serial_open() begin..."),
                                                    printer("InitGlobalVar() begin..."),
                                                    printer("InitGlobalVar() finished."),
                                                    printer("Kvex_serial_open() finished.")}));
}

TEST_F(SerialTransport, Open_MissingDevice_ReturnsMinusOneAndKeepsNoDescriptor) {
    EXPECT_EQ(Kvex_serial_open("/dev/no-such-serial-line"), -1);
    EXPECT_EQ(serialFd, -1);
    EXPECT_TRUE(logHas(printer("Kvex_serial_open() Can't Open Serial Port, return -1")));

    // A null path is refused with the same result as a path that does not exist.
    EXPECT_EQ(Kvex_serial_open(nullptr), -1);
    EXPECT_EQ(serialFd, -1);
}

TEST_F(SerialTransport, Close_Twice_SecondFindsNothingOpen) {
    ASSERT_EQ(Kvex_serial_open(line.devicePath().c_str()), 0);
    // Kept aside because closing sets serialFd to -1. The old number is needed to ask the kernel
    // whether the descriptor itself is gone, which fcntl answers with -1.
    const int fd = serialFd;

    EXPECT_EQ(Kvex_serial_close(), 0);
    EXPECT_EQ(serialFd, -1);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor is closed";
    EXPECT_TRUE(logHas(printer("Kvex_serial_close() finished.")));

    clearLog();
    EXPECT_EQ(Kvex_serial_close(), -1);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{printer("Kvex_serial_close() begin..."),
                                                    printer("Kvex_serial_close() serialFd==-1")}));
}

// A length and the two log lines that show how it was cut up. divInt is the number of full
// 1024-byte blocks and modInt the rest: 2500 gives 2 and 452.
struct BlockCase {
    // Ends up in the test's name, so it may hold only letters, digits and underscores and must be
    // unique within its table.
    const char *name;
    int len;
    std::string split;
    std::string afterFullBlocks;
};

class SerialWriteBlocks : public SerialTransport, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(SerialWriteBlocks, Write_SplitsInto1024ByteBlocks_AllBytesArriveInOrder) {
    const BlockCase &c = GetParam();
    openRawLine();
    const Bytes data = pattern(static_cast<std::size_t>(c.len));

    EXPECT_EQ(Kvex_serial_write(data.data(), c.len), c.len);

    ASSERT_TRUE(line.waitForBytes(data.size()));
    EXPECT_EQ(line.received(), data);
    auto texts = logTexts();
    auto at = [&](const std::string &text) { return std::find(texts.begin(), texts.end(), printer(text)); };
    ASSERT_NE(at(c.split), texts.end());
    // The two lines must be neighbours, so the loop over full blocks logs nothing for a block that
    // succeeds. Its closing line shows i equal to divInt, meaning that all full blocks went out.
    EXPECT_EQ(at(c.split) + 1, at(c.afterFullBlocks));
    EXPECT_EQ(at(c.afterFullBlocks) + 1, at("Kvex_serial_write() finished."));
}

// The lengths cover a rest without a full block, one and two full blocks without a rest, and both
// together.
INSTANTIATE_TEST_SUITE_P(
    Lengths, SerialWriteBlocks,
    ::testing::Values(BlockCase{"Len1", 1, "Kvex_serial_write() pBufLen=1,divInt=0,modInt=1",
                                "Kvex_serial_write() write() ok! i=0,divInt=0,modInt=1"},
                      BlockCase{"Len1024", 1024, "Kvex_serial_write() pBufLen=1024,divInt=1,modInt=0",
                                "Kvex_serial_write() write() ok! i=1,divInt=1,modInt=0"},
                      BlockCase{"Len2048", 2048, "Kvex_serial_write() pBufLen=2048,divInt=2,modInt=0",
                                "Kvex_serial_write() write() ok! i=2,divInt=2,modInt=0"},
                      BlockCase{"Len2500", 2500, "Kvex_serial_write() pBufLen=2500,divInt=2,modInt=452",
                                "Kvex_serial_write() write() ok! i=2,divInt=2,modInt=452"}),
    ::testing::PrintToStringParamName());

TEST_F(SerialTransport, Write_NegativeOrZeroLength_SendsNothing) {
    openRawLine();
    const Bytes data = {0x41, 0x42};

    EXPECT_EQ(Kvex_serial_write(data.data(), -1), -1);
    EXPECT_TRUE(logHas(printer("Kvex_serial_write() pBufLen<0,pBufLen=-1")));
    EXPECT_EQ(Kvex_serial_write(data.data(), 0), 0);
    EXPECT_TRUE(logHas(printer("Kvex_serial_write() pBufLen=0")));

    // The refused calls pointed at 0x41 and this one points at 0x42. If either of them had sent a
    // byte, 0x41 would be on the line first.
    ASSERT_EQ(Kvex_serial_write(data.data() + 1, 1), 1);
    ASSERT_TRUE(line.waitForBytes(1));
    EXPECT_EQ(line.received(), Bytes{0x42});
}

// A device that takes only 4096 bytes: a tmpfs of one page, private to this test program.
struct FailedWriteCase {
    const char *name;
    int len;
    // Tells which part failed: -2 for a full block, -3 for the rest after the full blocks.
    int result;
    std::string failure;
};

class SerialWriteFailure : public SerialTransport, public ::testing::WithParamInterface<FailedWriteCase> {
protected:
    // The result of mkdir is ignored because the directory may remain from an earlier test.
    // Mounting needs the matching privilege, and without it the test stops here. The file is
    // created empty so that there is something at the path to open.
    void SetUp() override {
        SerialTransport::SetUp();
        mkdir(kDir, 0700);
        ASSERT_EQ(mount("tmpfs", kDir, "tmpfs", 0, "size=4096"), 0);
        std::ofstream(kFile).flush();
    }
    // The port has to be closed before umount, which refuses a file system that still has an open
    // file.
    void TearDown() override {
        SerialTransport::TearDown();
        umount(kDir);
    }
    static constexpr const char *kDir = "/tmp/one-page";
    static constexpr const char *kFile = "/tmp/one-page/device";
};

// The port is a plain file here, so no framing is set: terminal settings do not exist for it.
TEST_P(SerialWriteFailure, Write_BlockNotTaken_StopsThereWithItsCode) {
    const FailedWriteCase &c = GetParam();
    ASSERT_EQ(Kvex_serial_open(kFile), 0);
    const Bytes data = pattern(static_cast<std::size_t>(c.len));

    EXPECT_EQ(Kvex_serial_write(data.data(), c.len), c.result);

    EXPECT_TRUE(logHas(printer(c.failure)));
    EXPECT_FALSE(logHas(printer("Kvex_serial_write() finished.")));
    std::ifstream in(kFile, std::ios::binary);
    const Bytes kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The page holds four blocks of 1024 bytes. They stay written although the call returns a
    // negative code, so a caller that repeats the whole buffer would send them twice.
    EXPECT_EQ(kept, Bytes(data.begin(), data.begin() + 4096)) << "the blocks before the failure were sent";
    // The failed write let go of the port lock.
    EXPECT_EQ(pthread_mutex_trylock(&gPUsb_mutex), 0);
    pthread_mutex_unlock(&gPUsb_mutex);
}

// 6000 bytes make five full blocks and the fifth, i=4, finds the page full. 4500 bytes make four
// full blocks, which just fit, and the rest of 404 fails.
INSTANTIATE_TEST_SUITE_P(
    DeviceFull, SerialWriteFailure,
    ::testing::Values(FailedWriteCase{"FullBlock", 6000, -2, "Kvex_serial_write() write() fail! i=4,ret=-1"},
                      FailedWriteCase{"LastBlock", 4500, -3, "Kvex_serial_write() write() fail2! ret=-1,modInt=404"}),
    ::testing::PrintToStringParamName());

// The reply comes in two halves of two bytes, so one read cannot satisfy the request for four. The
// call has to keep what it has, read again and append.
TEST_F(SerialTransport, Read_ReplySplitAcrossReads_CollectsUntilLenArrived) {
    openRawLine();
    line.send({0x01, 0x02});
    ASSERT_TRUE(line.waitDelivered());
    // The second half goes out once the first read call has taken the first half.
    std::thread printerSide([&] {
        // Waits for the first logged read, giving up after 300 rounds of 10 ms, about three
        // seconds. Should that line never appear, the bytes are sent anyway and the test fails on
        // its checks instead of hanging.
        for (int i = 0; i < 300 && countLogLinesStartingWith(printer("Kvex_serial_read() 2 read()")) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        line.send({0x03, 0x04});
    });
    unsigned char buf[8] = {0};

    const int got = Kvex_serial_read(buf, 4, 5);
    // Joined before any check, since the thread uses the fixture's line and must be finished
    // before the test body ends.
    printerSide.join();

    EXPECT_EQ(got, 4);
    EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(countLogLinesStartingWith(printer("Kvex_serial_read() 2 read()")), 2);
    EXPECT_TRUE(logHas(printer("Kvex_serial_read() 2 read() ii=0,ret=2")));
    EXPECT_TRUE(logHas(printer("Kvex_serial_read() finished. count=4,pBuf[0]=01")));
}

// The length asked for is a limit: one byte is taken from three and the other two wait for the
// next call. The zeros behind the data show that nothing was written past the requested length.
TEST_F(SerialTransport, Read_LongerReplyThanAsked_LeavesTheRestOnTheLine) {
    openRawLine();
    line.send({0x12, 0x34, 0x56});
    ASSERT_TRUE(line.waitDelivered());
    unsigned char first[4] = {0};
    unsigned char rest[4] = {0};

    EXPECT_EQ(Kvex_serial_read(first, 1, 5), 1);
    EXPECT_EQ(Kvex_serial_read(rest, 2, 5), 2);

    EXPECT_EQ(Bytes(first, first + 4), (Bytes{0x12, 0, 0, 0}));
    EXPECT_EQ(Bytes(rest, rest + 4), (Bytes{0x34, 0x56, 0, 0}));
    EXPECT_TRUE(logHas(printer("Kvex_serial_read() finished. count=1,pBuf[0]=12")));
}

// Zero attempts still means one read. On a silent line the result is 0 and the buffer keeps its
// 0xee, which the final log line prints even though no byte was received.
TEST_F(SerialTransport, Read_NoAttemptsGiven_TriesOnceOnASilentLine) {
    openRawLine();
    unsigned char buf[1] = {0xee};

    EXPECT_EQ(Kvex_serial_read(buf, 1, 0), 0);

    EXPECT_EQ(countLogLinesStartingWith(printer("Kvex_serial_read() 1 read()")), 1);
    EXPECT_TRUE(logHas(printer("Kvex_serial_read() 1 read() ii=0,ret=0")));
    EXPECT_TRUE(logHas(printer("Kvex_serial_read() finished. count=0,pBuf[0]=ee")));
}

// A negative length is an error and gives -1, while a zero length or a null buffer counts as
// nothing to do and gives 0. A caller cannot tell the latter from a silent line by the result
// alone.
TEST_F(SerialTransport, Read_InvalidArguments_ReadNothing) {
    openRawLine();
    line.send({0x12});
    ASSERT_TRUE(line.waitDelivered());
    unsigned char buf[1] = {0};

    EXPECT_EQ(Kvex_serial_read(buf, -1, 5), -1);
    EXPECT_TRUE(logHas(printer("Kvex_serial_read() pBufLen<0,pBufLen=-1")));
    EXPECT_EQ(Kvex_serial_read(buf, 0, 5), 0);
    EXPECT_TRUE(logHas(printer("Kvex_serial_read()  (pBufLen==0)||(pBuf==NULL) pBufLen=0")));
    EXPECT_EQ(Kvex_serial_read(nullptr, 1, 5), 0);
    EXPECT_TRUE(logHas(printer("Kvex_serial_read()  (pBufLen==0)||(pBuf==NULL) pBufLen=1")));

    // Reading the byte now proves that none of the refused calls took it off the line.
    EXPECT_EQ(Kvex_serial_read(buf, 1, 5), 1) << "the waiting byte is still there";
    EXPECT_EQ(buf[0], 0x12);
}

// name_arr holds the rates as plain numbers and speed_arr the matching termios constants at the
// same index. Kvex_set_speed gives no result here, so its effect is read back from the terminal.
TEST_F(SerialTransport, SetSpeed_EveryTableSpeed_SetsBothDirections) {
    openRawLine();
    for (int i = 0; i < OSTREL_SPEED_COUNT; ++i) {
        SCOPED_TRACE(name_arr[i]);
        Kvex_set_speed(name_arr[i]);
        const termios settings = sdkLineSettings();
        EXPECT_EQ(cfgetispeed(&settings), static_cast<speed_t>(speed_arr[i]));
        EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(speed_arr[i]));
    }
}

// The test above takes its expected values from the SDK's own tables and would accept a wrong pair
// in them. This one fixes both tables against values written out here, order included.
TEST_F(SerialTransport, SetSpeed_TableHoldsTheNineSpeeds) {
    const int expectedNames[] = {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200, 300};
    const speed_t expectedSpeeds[] = {B115200, B57600, B38400, B19200, B9600, B4800, B2400, B1200, B300};
    for (int i = 0; i < OSTREL_SPEED_COUNT; ++i) {
        EXPECT_EQ(name_arr[i], expectedNames[i]);
        EXPECT_EQ(static_cast<speed_t>(speed_arr[i]), expectedSpeeds[i]);
    }
}

TEST_F(SerialTransport, SetSpeed_UnknownSpeed_ChangesNothing) {
    openRawLine();
    // Sets a known speed first, so that an unchanged line can be recognised after the unknown
    // 14400.
    Kvex_set_speed(9600);

    Kvex_set_speed(14400);

    const termios settings = sdkLineSettings();
    EXPECT_EQ(cfgetispeed(&settings), B9600);
    EXPECT_EQ(cfgetospeed(&settings), B9600);
}

// The line before Kvex_set_parity: cooked, echoing, parity on, two stop bits, blocking reads.
termios cookedSettings(int fd) {
    termios settings{};
    tcgetattr(fd, &settings);
    settings.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
    settings.c_oflag |= OPOST;
    settings.c_iflag |= IXON | ICRNL;
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
    settings.c_cflag |= CS8 | PARENB | PARODD | CSTOPB;
    // Both values differ from the zeros that raw mode sets, so the tests can see whether
    // Kvex_set_parity changed them.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 5;
    // Gives the framing test a definite speed to find unchanged afterwards.
    cfsetispeed(&settings, B19200);
    cfsetospeed(&settings, B19200);
    return settings;
}

// A pseudo-terminal always reports CS8 without PARENB (the kernel keeps no character size
// or parity enable for it), so the framing shows here through PARODD, CSTOPB and INPCK.
struct FramingCase {
    const char *name;
    int databits;
    int stopbits;
    char parity;
    bool odd;
    bool twoStopBits;
    // Whether INPCK is set afterwards. Lower-case 'n' leaves it off, whereas 'N' turns it on
    // although both mean no parity.
    bool inputCheck;
};

class SerialFraming : public SerialTransport, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(SerialFraming, SetParity_AppliesFramingAndRawMode) {
    const FramingCase &c = GetParam();
    ASSERT_EQ(Kvex_serial_open(line.devicePath().c_str()), 0);
    const termios cooked = cookedSettings(serialFd);
    ASSERT_EQ(tcsetattr(serialFd, TCSANOW, &cooked), 0);
    // Read back from the terminal rather than taken from cooked, because the driver does not keep
    // every flag it is given and a comparison with the request would then fail.
    const termios before = sdkLineSettings();

    ASSERT_EQ(Kvex_set_parity(c.databits, c.stopbits, c.parity), 0);

    const termios after = sdkLineSettings();
    EXPECT_EQ((after.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((after.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ((after.c_iflag & INPCK) != 0, c.inputCheck);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ECHOE | ISIG), 0u);
    EXPECT_EQ(after.c_oflag & OPOST, 0u);
    // With VMIN and VTIME both 0 a read returns at once, even without data. The attempts counted
    // in Kvex_serial_read depend on this: a blocking read would never get to the next one.
    EXPECT_EQ(after.c_cc[VMIN], 0);
    EXPECT_EQ(after.c_cc[VTIME], 0);
    // Everything else stays as it was.
    EXPECT_EQ(after.c_iflag & ~static_cast<tcflag_t>(INPCK), before.c_iflag & ~static_cast<tcflag_t>(INPCK));
    // Masks out the four flags that raw mode clears, so the remaining local flags must match
    // exactly.
    EXPECT_EQ(after.c_lflag & ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ISIG),
              before.c_lflag & ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ISIG));
    EXPECT_EQ(cfgetispeed(&after), B19200);
    EXPECT_EQ(cfgetospeed(&after), B19200);
}

// The line starts with PARODD and CSTOPB set: no parity keeps PARODD, 's' clears CSTOPB
// before the stop bits are applied.
INSTANTIATE_TEST_SUITE_P(Framings, SerialFraming,
                         ::testing::Values(FramingCase{"None8N1", 8, 1, 'n', true, false, false},
                                           FramingCase{"UpperNone8N1", 8, 1, 'N', true, false, true},
                                           FramingCase{"Even7E1", 7, 1, 'e', false, false, true},
                                           FramingCase{"Odd7O2", 7, 2, 'O', true, true, true},
                                           FramingCase{"Space8S1", 8, 1, 's', true, false, true},
                                           FramingCase{"Space8S2", 8, 2, 'S', true, true, true}),
                         ::testing::PrintToStringParamName());

// Arguments that must be refused, with the code and the log line that name the first one found
// wrong.
struct RefusedFramingCase {
    const char *name;
    int databits;
    int stopbits;
    char parity;
    int result;
    std::string log;
};

class SerialRefusedFraming : public SerialTransport, public ::testing::WithParamInterface<RefusedFramingCase> {};

// A refusal must leave the line as it was, even if an earlier argument was acceptable, so the
// settings are compared with those read before the call.
TEST_P(SerialRefusedFraming, SetParity_RefusedArgument_LeavesTheLineAsItWas) {
    const RefusedFramingCase &c = GetParam();
    ASSERT_EQ(Kvex_serial_open(line.devicePath().c_str()), 0);
    const termios cooked = cookedSettings(serialFd);
    ASSERT_EQ(tcsetattr(serialFd, TCSANOW, &cooked), 0);
    const termios before = sdkLineSettings();

    EXPECT_EQ(Kvex_set_parity(c.databits, c.stopbits, c.parity), c.result);

    EXPECT_TRUE(logHas(printer(c.log)));
    const termios after = sdkLineSettings();
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    // Still the blocking value from cookedSettings, so raw mode was not applied either.
    EXPECT_EQ(after.c_cc[VMIN], 1);
}

// Each row corrects the argument that stopped the one before: 6, 3, 'x' fails on the data bits, 8,
// 3, 'x' on the parity and 8, 3, 'n' on the stop bits. This fixes the order of the checks as well
// as the codes.
INSTANTIATE_TEST_SUITE_P(
    CheckedInOrder, SerialRefusedFraming,
    ::testing::Values(RefusedFramingCase{"DataBitsFirst", 6, 3, 'x', -2, "Kvex_set_Parity() Unsupported data size."},
                      RefusedFramingCase{"ThenParity", 8, 3, 'x', -3, "Kvex_set_Parity() Unsupported parity."},
                      RefusedFramingCase{"ThenStopBits", 8, 3, 'n', -4, "Kvex_set_Parity() Unsupported stop bits."}),
    ::testing::PrintToStringParamName());

// Setting the framing throws away bytes that have arrived but were not read. Tests and
// applications that expect an answer must therefore set the framing before the printer sends it.
TEST_F(SerialTransport, SetParity_DiscardsUnreadInput) {
    ASSERT_EQ(Kvex_serial_open(line.devicePath().c_str()), 0);
    line.send({0x01, 0x02, 0x03});
    ASSERT_TRUE(line.waitDelivered());

    ASSERT_EQ(Kvex_set_parity(8, 1, 'n'), 0);

    // Starts at -1 so that the 0 checked below can only come from the ioctl, which reports the
    // number of bytes waiting to be read.
    int waiting = -1;
    ASSERT_EQ(ioctl(serialFd, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0);
}

// With valid arguments and no open line, the failure comes from reading the current settings and
// has its own code, -1, apart from the -2 to -4 of refused arguments.
TEST_F(SerialTransport, SetParity_NoLineOpen_CannotReadTheSettings) {
    EXPECT_EQ(Kvex_set_parity(8, 1, 'n'), -1);
    EXPECT_TRUE(logHas(printer("Kvex_set_Parity() SetupSerial 1.")));
}

}  // namespace
