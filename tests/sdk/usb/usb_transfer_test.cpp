// Writes and reads of the USB transport: bulk blocks, replies, silence and faults.
#include <pthread.h>

#include <cerrno>
#include <thread>

#include "usb_fixture.h"

namespace ostrel::test {
namespace {

// The cases below live in this namespace; their printer comes from the fixture header.
using ostrel::test::operator<<;

using Fault = FakeUsbPrinter::Fault;

// Since 13 * 256 is a multiple of 256, i * 13 alone would repeat every 256 bytes and make all
// 1024-byte blocks identical. Adding i / 256 sets them apart: byte 0 is 0 and byte 1024 is 4, so a
// swapped or repeated block shows up in the comparison.
Bytes pattern(std::size_t len) {
    Bytes bytes(len);
    for (std::size_t i = 0; i < len; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
    return bytes;
}

std::vector<std::size_t> sizes(const std::vector<Bytes> &transfers) {
    std::vector<std::size_t> result;
    for (const Bytes &transfer : transfers) result.push_back(transfer.size());
    return result;
}

// Starts each test with an open port and an empty log, so messages found later come from the
// test's own calls and not from the open.
class UsbTransfer : public UsbTest {
protected:
    void SetUp() override {
        UsbTest::SetUp();
        ASSERT_EQ(Kvex_usb_open(), 0);
        clearLog();
    }
};

// One write length with its expected results: the bulk transfer sizes in order, the split as
// logged, and the same split as printed to standard output.
struct BlockCase {
    const char *name;
    int len;
    std::vector<std::size_t> transfers;
    std::string split;
    std::string console;
};

class UsbWriteBlocks : public UsbTransfer, public ::testing::WithParamInterface<BlockCase> {};

// Checks both how the data is cut and that the pieces join up to the original. The capture
// surrounds only the write and is compared exactly, so an extra line on the console fails the
// test.
TEST_P(UsbWriteBlocks, Write_OneBulkTransferPer1024Bytes) {
    const BlockCase &c = GetParam();
    const Bytes data = pattern(static_cast<std::size_t>(c.len));

    ::testing::internal::CaptureStdout();
    const int ret = Kvex_usb_write(data.data(), c.len, 10);
    const std::string console = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(ret, c.len);
    EXPECT_EQ(sizes(printer->outTransfers()), c.transfers);
    EXPECT_EQ(printer->outBytes(), data);
    EXPECT_EQ(console, c.console);
    EXPECT_TRUE(inOrder(logTexts(), {printerText(c.split), printerText("Kvex_usb_write() finished.")}));
}

// The lengths cover each shape of split: less than a block, exactly one block, and one or two
// blocks with a rest. For 2500 that is 2 * 1024 + 452. Len1024 also shows that a rest of zero adds
// no empty transfer.
INSTANTIATE_TEST_SUITE_P(
    Lengths, UsbWriteBlocks,
    ::testing::Values(BlockCase{"Len1", 1, {1}, "Kvex_usb_write() pBufLen=1,divInt=0,modInt=1",
                                "divInt:0,pBufLen:1,WRITEBYTEMAX:1024,modInt:1\n"},
                      BlockCase{"Len1024", 1024, {1024}, "Kvex_usb_write() pBufLen=1024,divInt=1,modInt=0",
                                "divInt:1,pBufLen:1024,WRITEBYTEMAX:1024,modInt:0\n"},
                      BlockCase{"Len1500", 1500, {1024, 476}, "Kvex_usb_write() pBufLen=1500,divInt=1,modInt=476",
                                "divInt:1,pBufLen:1500,WRITEBYTEMAX:1024,modInt:476\n"},
                      BlockCase{"Len2500", 2500, {1024, 1024, 452}, "Kvex_usb_write() pBufLen=2500,divInt=2,modInt=452",
                                "divInt:2,pBufLen:2500,WRITEBYTEMAX:1024,modInt:452\n"}),
    ::testing::PrintToStringParamName());

// A negative length is an error and a length of zero a success, yet neither may reach the printer.
TEST_F(UsbTransfer, Write_NegativeOrZeroLength_SendsNothing) {
    const Bytes data = {0x41};

    EXPECT_EQ(Kvex_usb_write(data.data(), -1, 10), -1);
    EXPECT_EQ(Kvex_usb_write(data.data(), 0, 10), 0);

    EXPECT_TRUE(logHas(printerText("Kvex_usb_write() pBufLen<0,pBufLen=-1")));
    EXPECT_TRUE(logHas(printerText("Kvex_usb_write() pBufLen=0")));
    EXPECT_TRUE(printer->outTransfers().empty());
}

// okTransfers is the number of transfers that get through before the fault. The test also derives
// the received bytes from it as 1024 * okTransfers, so it may count full blocks only.
struct WriteFaultCase {
    const char *name;
    int len;
    int okTransfers;
    int result;
    std::string failure;
};

class UsbWriteUnplugged : public UsbTransfer, public ::testing::WithParamInterface<WriteFaultCase> {};

TEST_P(UsbWriteUnplugged, Write_UnpluggedMidWay_FailsWithTheBlocksCode) {
    const WriteFaultCase &c = GetParam();
    const Bytes data = pattern(static_cast<std::size_t>(c.len));
    printer->setFaultAfter(Fault::Unplugged, c.okTransfers);

    EXPECT_EQ(Kvex_usb_write(data.data(), c.len, 10), c.result);

    EXPECT_TRUE(logHas(printerText(c.failure)));
    EXPECT_EQ(printer->outBytes(), Bytes(data.begin(), data.begin() + 1024 * c.okTransfers));
    // A try-lock reports a lock that is still held instead of hanging the test. When it succeeds
    // this thread owns the mutex, so it has to be released again for later calls.
    EXPECT_EQ(pthread_mutex_trylock(&gPUsb_mutex), 0) << "the failed write let go of the port lock";
    pthread_mutex_unlock(&gPUsb_mutex);
}

// The result tells which part failed. 3000 bytes are two full blocks and a rest of 952: the block
// with index 1 fails, giving -2. 1500 bytes are one full block and a rest of 476: the rest fails,
// giving -3. Both log -4, libusb's code for a device that is gone.
INSTANTIATE_TEST_SUITE_P(
    Blocks, UsbWriteUnplugged,
    ::testing::Values(
        WriteFaultCase{"FullBlock", 3000, 1, -2, "Kvex_usb_write() libusb_bulk_transfer() fail! i=1,ret=-4,retNum=0"},
        WriteFaultCase{"LastBlock", 1500, 1, -3,
                       "Kvex_usb_write() libusb_bulk_transfer() fail2! ret=-4,retNum=0,modInt=476"}),
    ::testing::PrintToStringParamName());

// Ten bytes make no full block, so the time-out is reported with the partial block's -3, while the
// log keeps libusb's time-out code, -7.
TEST_F(UsbTransfer, Write_PrinterTakesNoData_FailsAfterTheTransferTimeOut) {
    printer->setOutBlocked(true);
    const Bytes data = pattern(10);

    // A negative time-out is the dispatch's 10 ms, not "no limit".
    for (int timeoutMs : {10, -1, -1000}) {
        SCOPED_TRACE(timeoutMs);
        EXPECT_EQ(Kvex_usb_write(data.data(), 10, timeoutMs), -3);
    }

    EXPECT_TRUE(logHas(printerText("Kvex_usb_write() libusb_bulk_transfer() fail2! ret=-7,retNum=0,modInt=10")));
    EXPECT_TRUE(printer->outTransfers().empty()) << "the timed-out transfer was withdrawn";
}

TEST_F(UsbTransfer, Write_NoPrinterOpen_FailsWithoutTheLibrary) {
    ASSERT_EQ(Kvex_usb_close(), 0);
    const Bytes data = pattern(1024);

    // 1024 bytes take the full-block path and 5 bytes the partial one, so the same closed port
    // answers -2 and then -3.
    EXPECT_EQ(Kvex_usb_write(data.data(), 1024, 10), -2);
    EXPECT_EQ(Kvex_usb_write(data.data(), 5, 10), -3);

    EXPECT_TRUE(logHas(printerText("Kvex_usb_write() libusb_bulk_transfer() fail! i=0,ret=-4,retNum=0")));
    EXPECT_TRUE(printer->outTransfers().empty());
}

// len is the number of bytes asked for, while the size of expected sets the size of the buffer. An
// expected value longer than len therefore watches the bytes behind the requested ones.
struct ReplyCase {
    const char *name;
    Bytes reply;
    int len;
    Bytes expected;
    std::string finished;
};

class UsbReadReply : public UsbTransfer, public ::testing::WithParamInterface<ReplyCase> {};

// The first transfer that carries bytes ends the read, and the result is the requested length
// whatever the length of the reply.
TEST_P(UsbReadReply, Read_TransferWithBytes_EndsTheRead) {
    const ReplyCase &c = GetParam();
    printer->queueReply(c.reply);
    // The 0xee filling tells bytes the read wrote, zeros included, from bytes it left alone.
    Bytes buf(c.expected.size(), 0xee);

    EXPECT_EQ(Kvex_usb_read(buf.data(), c.len, 10), c.len);

    EXPECT_EQ(buf, c.expected);
    EXPECT_TRUE(logHas(printerText(c.finished)));
}

// With three bytes sent and one asked for, the second buffer byte must stay 0xee. With two sent
// and four asked for, the last two change from 0xee to 0x00 and the result is still 4, so a caller
// cannot tell a short reply from its return value.
INSTANTIATE_TEST_SUITE_P(
    Replies, UsbReadReply,
    ::testing::Values(
        ReplyCase{"StatusByte", {0x12}, 1, {0x12}, "Kvex_usb_read() finished. retNum=1,pBuf[0]=12"},
        ReplyCase{"LongerReplyGivesItsFirstByte", {0x16, 0x34, 0x56}, 1, {0x16, 0xee},
                  "Kvex_usb_read() finished. retNum=1,pBuf[0]=16"},
        // The TSPL "no fault" answer: a single zero byte is a reply like any other.
        ReplyCase{"ZeroByte", {0x00}, 1, {0x00}, "Kvex_usb_read() finished. retNum=1,pBuf[0]=00"},
        ReplyCase{"ShorterReplyIsPaddedWithZeros", {0x41, 0x42}, 4, {0x41, 0x42, 0x00, 0x00},
                  "Kvex_usb_read() finished. retNum=4,pBuf[0]=41"}),
    ::testing::PrintToStringParamName());

// A transfer without bytes is neither a reply nor an error: the read has to go on and fetch the
// next one.
TEST_F(UsbTransfer, Read_EmptyTransfer_IsRepeatedUntilBytesCome) {
    printer->queueReply({});
    printer->queueReply({0x12});
    unsigned char status = 0;

    EXPECT_EQ(Kvex_usb_read(&status, 1, 10), 1);

    EXPECT_EQ(status, 0x12);
}

TEST_F(UsbTransfer, Read_InvalidArguments_ReadNothing) {
    // Queued first so that the last read can prove that none of the rejected calls consumed it.
    printer->queueReply({0x12});
    unsigned char buf[1] = {0};

    EXPECT_EQ(Kvex_usb_read(buf, -1, 10), -1);
    EXPECT_TRUE(logHas(printerText("Kvex_usb_read() pBufLen<0,pBufLen=-1")));
    EXPECT_EQ(Kvex_usb_read(buf, 0, 10), 0);
    EXPECT_TRUE(logHas(printerText("Kvex_usb_read() finished. pBufLen=0")));
    EXPECT_EQ(Kvex_usb_read(nullptr, 1, 10), 0);

    EXPECT_EQ(Kvex_usb_read(buf, 1, 10), 1) << "the queued reply is still there";
    EXPECT_EQ(buf[0], 0x12);
}

TEST_F(UsbTransfer, Read_NoPrinterOpen_FailsAtOnce) {
    ASSERT_EQ(Kvex_usb_close(), 0);
    unsigned char buf[1] = {0};

    EXPECT_EQ(Kvex_usb_read(buf, 1, 10), -2);

    EXPECT_TRUE(logHas(printerText("Kvex_usb_read() read fail! ret=-4,retNum=0,pBufLen=1")));
}

// With unplug set, the test pulls the cable and does not apply fault.
struct ReadFaultCase {
    const char *name;
    Fault fault;
    bool unplug;
    std::string failure;
};

class UsbReadFault : public UsbTransfer, public ::testing::WithParamInterface<ReadFaultCase> {};

TEST_P(UsbReadFault, Read_FaultWhileWaiting_FailsAndFreesThePort) {
    const ReadFaultCase &c = GetParam();
    // Starts at a value that is not EBUSY, so the lock check also fails if no pending read was
    // ever seen.
    int lockWhileWaiting = -1;
    std::thread printerSide([&] {
        if (!printer->waitForPendingRead()) return;
        // Tried from this second thread while the reader waits. The expected EBUSY means that the
        // lock was not taken, so there is nothing to release here.
        lockWhileWaiting = pthread_mutex_trylock(&gPUsb_mutex);
        if (c.unplug) {
            printer->unplug();
        } else {
            printer->setFault(c.fault);
        }
    });
    unsigned char buf[1] = {0};

    const int ret = Kvex_usb_read(buf, 1, 10);
    // The join comes before the checks because lockWhileWaiting is written by the other thread.
    printerSide.join();

    EXPECT_EQ(ret, -2);
    EXPECT_EQ(lockWhileWaiting, EBUSY) << "a waiting read holds the port lock";
    EXPECT_TRUE(logHas(printerText(c.failure)));
    EXPECT_EQ(pthread_mutex_trylock(&gPUsb_mutex), 0);
    pthread_mutex_unlock(&gPUsb_mutex);
}

// Two causes with one result: libusb's -4 for a missing device and -9 for a stalled endpoint both
// reach the caller as -2, and only the log tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Faults, UsbReadFault,
    ::testing::Values(ReadFaultCase{"Unplugged", Fault::Unplugged, true,
                                    "Kvex_usb_read() read fail! ret=-4,retNum=0,pBufLen=1"},
                      ReadFaultCase{"Stalled", Fault::Stall, false, "Kvex_usb_read() read fail! ret=-9,retNum=0,pBufLen=1"}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace ostrel::test
