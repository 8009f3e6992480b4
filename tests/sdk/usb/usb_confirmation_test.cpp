// The printed confirmation and automatic status over the USB transport, against the
// emulated printer: the answer to the wait's own identifier confirms it whatever comes
// before it, the printer's DLE EOT answer says why a wait ran out, and a printer unplugged
// during the wait gives no answer.
#include <algorithm>
#include <string>
#include <thread>

#include "usb_fixture.h"

namespace ostrel::test {
namespace {

using Fault = FakeUsbPrinter::Fault;

const Bytes kWhyRequest = {0x10, 0x04, 0x02};

class UsbConfirmation : public UsbTest {
protected:
    void SetUp() override {
        UsbTest::SetUp();
        ASSERT_EQ(OpenPort(PORT_USB, nullptr), 0);
    }

    // The four digits of the last GS ( H fn 48 the printer received.
    std::string lastProcessId() const {
        const Bytes out = printer->outBytes();
        const Bytes request = {0x1d, '(', 'H', 0x06, 0x00, 0x30, 0x30};
        auto found = std::find_end(out.begin(), out.end(), request.begin(), request.end());
        if (out.end() - found < 11) return {};
        return std::string(found + 7, found + 11);
    }
};

TEST_F(UsbConfirmation, WaitPrinted_ItsOwnAnswerConfirmsAfterOthersAndAnAsbMessage) {
    ASSERT_EQ(POS_Status_SetAutoStatus(15), 0);
    std::thread printerSide([&] {
        ASSERT_TRUE(printer->waitForPendingRead());
        const std::string id = lastProcessId();
        ASSERT_EQ(id.size(), 4u);
        // An ASB message (cover open), another wait's answer, then ours, in one transfer.
        Bytes reply = {0x3c, 0x00, 0x00, 0x00, 0x37, 0x22, '1', '2', '3', '4', 0x00, 0x37, 0x22};
        reply.insert(reply.end(), id.begin(), id.end());
        reply.push_back(0x00);
        printer->queueReply(reply);
    });
    EXPECT_EQ(POS_Status_WaitPrinted(30000), 0);
    printerSide.join();
    EXPECT_EQ(POS_Status_ReadEvent(0), OSTREL_EVENT_OFFLINE | OSTREL_EVENT_COVER_OPEN);
}

struct WhyCase {
    const char *name;
    unsigned char offlineStatus;  // the answer to DLE EOT 2
    int code;
};

class UsbWaitRunsOut : public UsbConfirmation, public ::testing::WithParamInterface<WhyCase> {};

TEST_P(UsbWaitRunsOut, TheDleEotAnswerSaysWhy) {
    printer->answerOn(kWhyRequest, [status = GetParam().offlineStatus] { return Bytes{status}; });
    EXPECT_EQ(POS_Status_WaitPrinted(200), GetParam().code);
    const Bytes out = printer->outBytes();
    EXPECT_TRUE(std::equal(kWhyRequest.begin(), kWhyRequest.end(), out.end() - 3));
}

INSTANTIATE_TEST_SUITE_P(Answers, UsbWaitRunsOut,
                         ::testing::Values(WhyCase{"AllWell", 0x12, -3}, WhyCase{"CoverOpen", 0x16, -5},
                                           WhyCase{"PaperOut", 0x32, -4}, WhyCase{"Error", 0x52, -6},
                                           WhyCase{"CoverOpenAndPaperOut", 0x36, -5}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(UsbConfirmation, WaitPrinted_SilentPrinterGivesNoAnswer) {
    EXPECT_EQ(POS_Status_WaitPrinted(200), -7);
}

TEST_F(UsbConfirmation, WaitPrinted_PrinterUnpluggedDuringTheWaitGivesNoAnswer) {
    std::thread unplug([&] {
        ASSERT_TRUE(printer->waitForPendingRead());
        printer->unplug();
    });
    EXPECT_EQ(POS_Status_WaitPrinted(30000), -7);
    unplug.join();
}

TEST_F(UsbConfirmation, ReadEvent_MessageInItsOwnTransferAndTheConnectionEnding) {
    ASSERT_EQ(POS_Status_SetAutoStatus(15), 0);
    printer->queueReply({0x10, 0x00, 0x0c, 0x00});  // drawer open, paper out
    EXPECT_EQ(POS_Status_ReadEvent(30000), OSTREL_EVENT_DRAWER_OPEN | OSTREL_EVENT_PAPER_OUT);
    EXPECT_EQ(POS_Status_ReadEvent(50), -2);
    printer->unplug();
    EXPECT_EQ(POS_Status_ReadEvent(30000), -3);
}

}  // namespace
}  // namespace ostrel::test
