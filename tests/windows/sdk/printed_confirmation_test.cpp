// Ostrel.dll's printed confirmation against the virtual printer printing at 200 mm/s, over
// Winsock and the COM port: the wait says "still printing" while the paper moves and
// confirms once it is done, and automatic status works beside the real-time status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ostrel.h"

namespace {

std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

enum class Link { Tcp, Com };

class PacedPrinterUnderWine : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override {
        if (host_.empty() || environment("OSTREL_VP_PAPER_SPEED").empty()) {
            GTEST_SKIP() << "run through with_virtual_printer.sh with OSTREL_VP_PAPER_SPEED";
        }
        if (GetParam() == Link::Tcp) {
            ASSERT_EQ(OpenPort(PORT_NET, host_.c_str()), 0);
        } else {
            ASSERT_EQ(OpenPort(PORT_SERIAL, com_.c_str()), 0);
            Kvex_set_speed(115200);
            ASSERT_EQ(Kvex_set_parity(8, 1, 'n'), 0);
        }
    }
    void TearDown() override { ClosePort(); }

    const std::string host_ = environment("OSTREL_VP_HOST");
    const std::string com_ = environment("OSTREL_VP_COM");
};

std::string nameOf(const ::testing::TestParamInfo<Link> &info) { return info.param == Link::Tcp ? "Tcp" : "Com"; }

TEST_P(PacedPrinterUnderWine, WaitPrinted_StillPrintingThenConfirmed) {
    // 100 lines of 3.75 mm: 1.875 s of paper.
    std::string receipt;
    for (int i = 0; i < 100; ++i) receipt += "Line " + std::to_string(i) + " of the receipt\n";
    ASSERT_EQ(POS_Output_PrintData(reinterpret_cast<const unsigned char *>(receipt.data()), static_cast<int>(receipt.size())), 0);
    EXPECT_EQ(POS_Status_WaitPrinted(100), -3);
    EXPECT_EQ(POS_Status_WaitPrinted(60000), 0);
}

TEST_P(PacedPrinterUnderWine, AutomaticStatus_KeptBesideTheRealtimeAnswer) {
    ASSERT_EQ(POS_Status_SetAutoStatus(15), 0);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(2), 0);  // the message sent at once comes first
    EXPECT_EQ(POS_Status_ReadEvent(0), 0);
    EXPECT_EQ(POS_Status_ReadEvent(0), -2);
    ASSERT_EQ(POS_Status_SetAutoStatus(0), 0);
    EXPECT_EQ(POS_Status_ReadEvent(0), -4);
}

INSTANTIATE_TEST_SUITE_P(Links, PacedPrinterUnderWine, ::testing::Values(Link::Tcp, Link::Com), nameOf);

}  // namespace
