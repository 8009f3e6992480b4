/*
 * Checks the printer status queries from both ends: the request bytes that the fake printer
 * receives and the result decoded from its one-byte reply. A reply has to be registered before the
 * query runs, because the query sends and reads within one call. Refusals, a hang-up and the log
 * lines are covered too, along with two requests that return without reading.
 */
#include <string>
#include <vector>

#include "printer_session.h"

namespace ostrel::test {
namespace {

using StatusTest = PrinterSession;

Bytes request(int type) {
    return {0x10, 0x04, static_cast<std::uint8_t>(type)};
}

struct ReplyCase {
    int type;
    std::uint8_t reply;
    int result;
};

// Both bits of 0x12 must be set: for type 1, 0x02 or 0x10 alone is refused, and the code is -(4 +
// type). One more mask per type gives the condition: 0x04 for types 1 and 2 (0x16), 0x08 for type
// 3 (0x1A), 0x60 for type 4 (0x72). Other bits don't count, so 0x72 is still 0 for type 3.
TEST(RealTimeStatus, RepliesDecodeToOneConditionPerType) {
    const std::vector<ReplyCase> cases = {
        {1, 0x16, 4}, {1, 0x12, 0}, {1, 0x02, -5}, {1, 0x10, -5},
        {2, 0x16, 2}, {2, 0x12, 0}, {2, 0x00, -6}, {2, 0x36, 2},
        {3, 0x1A, 3}, {3, 0x12, 0}, {3, 0x08, -7}, {3, 0x72, 0},
        {4, 0x72, 1}, {4, 0x1E, 0}, {4, 0x12, 0}, {4, 0x60, -8},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " reply 0x" << std::hex << int{c.reply});
        // Each case has its own printer and connection, so received() holds this one request.
        FakePrinter printer;
        printer.reply(request(c.type), {c.reply});
        ASSERT_EQ(OpenPort(PORT_NET, printer.address().c_str()), 0);
        EXPECT_EQ(POS_Status_RTQueryTypeStatus(c.type), c.result);
        EXPECT_EQ(printer.received(), request(c.type));
        EXPECT_EQ(gRcvBuf[0], c.reply);
        EXPECT_EQ(gRcvBufLen, 1);
        ClosePort();
    }
}

TEST_F(StatusTest, ValidReply_LogsRequestReplyAndEnd) {
    printer.reply(request(1), {0x16});
    ASSERT_EQ(POS_Status_RTQueryTypeStatus(1), 4);
    EXPECT_EQ(printerTexts(),
              (std::vector<std::string>{
                  printerText("POS_Status_RTQueryTypeStatus() begin..."),
                  printerText("POS_Status_RTQueryTypeStatus() ready Kvex_serial_write(),gCmdBuf[]=0x10,0x04,gCmdBufLen=3"),
                  printerText("POS_Status_RTQueryTypeStatus() Kvex_serial_write() success! ready read..."),
                  printerText("POS_Status_RTQueryTypeStatus() Kvex_serial_read() ret=1,gRcvBuf[0]=16"),
                  printerText("POS_Status_RTQueryTypeStatus() Kvex_serial_read() type=1"),
                  printerText("POS_Status_RTQueryTypeStatus() end."),
              }));
}

TEST_F(StatusTest, InvalidStatusByte_IsRefusedAndLogsTheMaskedFlag) {
    printer.reply(request(1), {0x02});
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(1), -5);
    std::vector<std::string> texts = printerTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), printerText("POS_Status_RTQueryTypeStatus() type=1,flag=02"));
}

TEST_F(StatusTest, TypeOutsideOneToFour_IsRefusedAndSendsNothing) {
    for (int type : {0, 5, -1}) {
        clearLog();
        EXPECT_EQ(POS_Status_RTQueryTypeStatus(type), -1);
        EXPECT_EQ(sent(), Bytes{});
        EXPECT_TRUE(logHas(printerText("POS_Status_RTQueryTypeStatus() type is invalid(1,2,3,4)! type=" +
                                       std::to_string(type))));
    }
}

TEST_F(StatusTest, UnansweredQuery_ReturnsNoAnswerWhenThePrinterHangsUp) {
    printer.hangUpOn(request(4), FakePrinter::Hangup::Close);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(4), -3);
    // The close makes the read return 0, which counts as no answer just as a negative result does.
    EXPECT_TRUE(logHas(printerText("POS_Status_RTQueryTypeStatus() Kvex_serial_read() fail! ret<=0,ret=0")));
}

TEST_F(StatusTest, TaskStatusAndPrinterId_SendTheirRequestsAndReadNothing) {
    EXPECT_EQ(POS_Status_QueryTaskStatus(), 0);
    // 0x06 0x00 is the length, low byte first, of the six bytes after it.
    EXPECT_EQ(sent(), (Bytes{0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30, 0x31, 0x32, 0x33, 0x34}));
    EXPECT_EQ(POS_Input_PrinterId(), 0);
    // sent() gives the bytes since its previous call, so the task status request is not in this
    // result.
    EXPECT_EQ(sent(), (Bytes{0x1D, 0x49, 0x42}));
    EXPECT_EQ(printerTexts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace ostrel::test
