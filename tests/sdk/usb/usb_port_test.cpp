// The dispatch driving the emulated USB printer as port kind 0: receipt, status, silence
// and a pulled cable.
#include <chrono>
#include <thread>

#include "sample_receipt.h"
#include "usb_fixture.h"

namespace ostrel::test {
namespace {

// The request that QueryErrState puts on the wire. The tests compare it byte for byte with what
// the printer received.
const Bytes kErrorStatusRequest = {0x10, 0x04, 0x03};

// Opens the port through the dispatch before each test. The fatal assertion in SetUp keeps a test
// body from running on a port that failed to open.
class UsbPort : public UsbTest {
protected:
    void SetUp() override {
        UsbTest::SetUp();
        ASSERT_EQ(OpenPort(PORT_USB, nullptr), 0);
    }
};

TEST_F(UsbPort, Receipt_ArrivesByteExactAndStatusIsAnswered) {
    const auto receipt = sampleReceipt();
    // Queued before anything is sent, so the answer is already there when QueryErrState reads.
    printer->queueReply({0x12});

    for (const Bytes &transfer : receipt) {
        ASSERT_EQ(sendThroughDispatch(transfer), static_cast<int>(transfer.size()));
    }
    EXPECT_EQ(QueryErrState(), 0);
    EXPECT_EQ(ClosePort(), 0);

    Bytes expected = joined(receipt);
    expected.insert(expected.end(), kErrorStatusRequest.begin(), kErrorStatusRequest.end());
    EXPECT_EQ(printer->outBytes(), expected);
    // One of the two extra transfers is the status request; the other comes from the logo, which
    // is too long for one bulk block and is split.
    EXPECT_EQ(printer->outTransfers().size(), receipt.size() + 2) << "the raster logo took two transfers";
    EXPECT_TRUE(logHas("Kvex_usb_close() ok ret=0\n"));
}

// The network reference is taken before the USB port is opened: one port at a time.
using UsbReceipt = UsbTest;

// Built on the plain fixture, because UsbPort would already have opened the USB port during SetUp.
// The check for an empty reference matters: without it, a failed network run would leave only the
// status request to compare.
TEST_F(UsbReceipt, ReceiptCommands_ArriveAsOverTheNetworkAndStatusIsAnswered) {
    const Bytes reference = receiptWithCommandsOverTheNetwork();
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(OpenPort(PORT_USB, nullptr), 0);
    printer->queueReply({0x12});

    EXPECT_EQ(printReceiptWithCommands(), 0);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(4), 0) << "paper present";

    Bytes expected = reference;
    expected.insert(expected.end(), {0x10, 0x04, 0x04});
    EXPECT_EQ(printer->outBytes(), expected);
}

// 0x52 differs from the healthy 0x12 only in bit 6 (0x40), and that bit alone turns the result
// from 0 into 2.
TEST_F(UsbPort, QueryErrState_PrinterReportsError_DecodesIt) {
    printer->queueReply({0x52});

    EXPECT_EQ(QueryErrState(), 2);
}

// Silence gives -3, apart from the -1 of a pulled cable. The read waits 5000 ms by its own log;
// the lower limit of 4900 ms allows some timer slack, and 15 seconds is loose enough for a slow
// machine while still catching an endless wait.
TEST_F(UsbPort, QueryErrState_SilentPrinter_AnswersNoReplyWithinTheBound) {
    const auto start = std::chrono::steady_clock::now();

    EXPECT_EQ(QueryErrState(), -3);

    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(printer->outBytes(), kErrorStatusRequest);
    EXPECT_TRUE(logHas(printerText("Kvex_usb_read() no reply! waitMs=5000,pBufLen=1")));
    EXPECT_TRUE(logHas("Kvex_usb_read not data ret:0\n"));
    EXPECT_GE(waited, std::chrono::milliseconds(4900)) << "the printer had its time to answer";
    EXPECT_LT(waited, std::chrono::seconds(15)) << "the read is bounded";
}

TEST_F(UsbPort, Unplugged_CommandsFailAndClosePortReportsIt) {
    printer->unplug();

    // Two bytes are less than a full 1024-byte block, so the write fails with the code of the
    // last, partial block, -3.
    EXPECT_EQ(sendThroughDispatch({0x1b, 0x40}), -3);
    EXPECT_EQ(QueryErrState(), -1);
    EXPECT_EQ(ClosePort(), -1);
    EXPECT_EQ(ClosePort(), 0) << "the gone printer's handle was freed by the first close";

    EXPECT_TRUE(logHas("Kvex_usb_write err:-3\n"));
    EXPECT_TRUE(logHas("Kvex_usb_close() fail ret=-1\n"));
    EXPECT_TRUE(logHas("Kvex_usb_close() ok ret=0\n"));
}

// The cable is pulled from a second thread, because readData blocks this one. Waiting for a
// pending read first makes sure that the fault hits a read in progress and not one that has yet to
// start.
TEST_F(UsbPort, ReadData_UnpluggedWhileWaiting_ReportsTheTransferFailure) {
    unsigned char reply = 0;
    std::thread printerSide([&] {
        if (printer->waitForPendingRead()) printer->unplug();
    });

    emptyAttribute(&al);
    al.cmdBuf = &reply;
    al.cmdBufLen = 1;
    const int ret = readData(&al);
    // al outlives this test but reply does not, so the attributes are emptied again as soon as
    // readData has returned.
    emptyAttribute(&al);
    printerSide.join();

    EXPECT_EQ(ret, -2);
    EXPECT_TRUE(logHas("Kvex_usb_read err:-2\n"));
}

}  // namespace
}  // namespace ostrel::test
