// The TSPL status query on a USB port: the printer's "no fault" answer is the single byte
// 0x00, which the USB read must take as a reply rather than wait past it.
#include <cstdint>
#include <vector>

#include "usb_fixture.h"

namespace ostrel::test {
namespace {

const Bytes kStatusRequest = {0x1B, 0x21, 0x3F};

class TsplStatusOverUsb : public UsbTest {
protected:
    void SetUp() override {
        UsbTest::SetUp();
        ASSERT_EQ(OpenPort(PORT_USB, nullptr), 0);
    }
};

TEST_F(TsplStatusOverUsb, NoFaultByte_GivesZero) {
    printer->queueReply({0x00});
    gRcvBuf[0] = 0xEE;

    EXPECT_EQ(TSPL_GetPrinterStatus(), 0);
    EXPECT_EQ(printer->outBytes(), kStatusRequest);
    EXPECT_EQ(gRcvBuf[0], 0x00);
}

TEST_F(TsplStatusOverUsb, FaultByte_GivesMinusThreeAndStaysInTheReceiveBuffer) {
    printer->queueReply({0x04});

    EXPECT_EQ(TSPL_GetPrinterStatus(), -3);
    EXPECT_EQ(gRcvBuf[0], 0x04);
}

}  // namespace
}  // namespace ostrel::test
