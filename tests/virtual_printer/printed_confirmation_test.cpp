// The SDK's printed confirmation and printer events against the virtual printer printing
// at a real printer's pace, over TCP and a pseudo-terminal: the confirmation comes only
// once the printer has moved the paper of the last row, a fault in the middle of a job
// gives its code, and automatic status messages arrive in order beside the other answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ostrel.h"
#include "printer_host.h"

namespace vp {
namespace {

using test::PrinterHost;

constexpr int kPaperSpeed = 200;  // mm/s, the MTX-R410's own
// A limit no healthy wait comes near, even on a loaded machine under the sanitizers.
constexpr int kGenerousMs = 60000;

enum class Link { Tcp, Serial };

std::string nameOf(const ::testing::TestParamInfo<Link> &info) { return info.param == Link::Tcp ? "Tcp" : "Serial"; }

// Text lines of font A: 30 dots (3.75 mm) of paper each.
Bytes receiptOfLines(int lines) {
    Bytes bytes;
    for (int i = 0; i < lines; ++i) {
        const std::string line = "Line " + std::to_string(i) + " of the receipt\n";
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    return bytes;
}

// The paper those bytes take, as the printer model measures it.
std::int64_t paperOf(const Bytes &bytes) {
    VirtualPrinter printer;
    printer.feed(bytes);
    return printer.paperFed();
}

bool reported(const PrinterHost &host, const std::string &line) {
    const std::vector<std::string> reports = host.reports();
    return std::find(reports.begin(), reports.end(), line) != reports.end();
}

std::string paperStopped(std::int64_t dots) { return "paper stopped: " + std::to_string(dots) + " dots fed"; }

class PacedPrinter : public ::testing::TestWithParam<Link> {
protected:
    static ServerOptions paced() {
        ServerOptions options;
        options.paperSpeed = kPaperSpeed;
        options.pty = true;
        options.printer.drawerCloseDelay = std::chrono::milliseconds(0);
        return options;
    }

    void SetUp() override {
        if (GetParam() == Link::Tcp) {
            ASSERT_EQ(OpenPort(PORT_NET, host.address().c_str()), 0);
        } else {
            ASSERT_EQ(OpenPort(PORT_SERIAL, host.server().ptyPath().c_str()), 0);
            Kvex_set_speed(115200);
            ASSERT_EQ(Kvex_set_parity(8, 1, 'n'), 0);
        }
    }
    void TearDown() override { ClosePort(); }

    void print(const Bytes &bytes) {
        ASSERT_EQ(POS_Output_PrintData(bytes.data(), static_cast<int>(bytes.size())), 0);
    }

    PrinterHost host{paced()};
};

// 100 lines: 375 mm, 1.875 s of paper at 200 mm/s.
const Bytes kLongReceipt = receiptOfLines(100);

TEST_P(PacedPrinter, WaitPrinted_ConfirmsOnlyOnceTheLastRowIsOnPaper) {
    print(kLongReceipt);
    EXPECT_EQ(POS_Status_WaitPrinted(100), -3);  // still printing, and says so
    EXPECT_FALSE(reported(host, paperStopped(paperOf(kLongReceipt))));
    EXPECT_EQ(POS_Status_WaitPrinted(kGenerousMs), 0);
    // The printer reported the paper stopped after the last row before it answered.
    EXPECT_TRUE(reported(host, paperStopped(paperOf(kLongReceipt))));
}

TEST_P(PacedPrinter, WaitPrinted_PaperAtRestGainsNoTimeForTheNextReceipt) {
    // Longer at rest than the next receipt takes on paper.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    print(kLongReceipt);
    EXPECT_EQ(POS_Status_WaitPrinted(100), -3);
    EXPECT_EQ(POS_Status_WaitPrinted(kGenerousMs), 0);
}

struct MidJobFault {
    const char *name;
    const char *fault;
    const char *repair;
    int code;
};

const MidJobFault kFaults[] = {
    {"PaperOut", "paper out", "paper ok", -4},
    {"CoverOpen", "cover open", "cover close", -5},
    {"CutterError", "cutter-error on", "cutter-error off", -6},
    {"UnrecoverableError", "unrecoverable-error on", "unrecoverable-error off", -6},
};

TEST_P(PacedPrinter, WaitPrinted_FaultInTheMiddleGivesItsCodeAndTheRestPrintsOnceMended) {
    for (const MidJobFault &c : kFaults) {
        SCOPED_TRACE(c.name);
        print(kLongReceipt);
        ASSERT_EQ(host.control(c.fault).rfind("ok", 0), 0u);
        EXPECT_EQ(POS_Status_WaitPrinted(300), c.code);
        // The paper stays where it stopped while the fault lasts.
        EXPECT_EQ(POS_Status_WaitPrinted(300), c.code);
        ASSERT_EQ(host.control(c.repair).rfind("ok", 0), 0u);
        EXPECT_EQ(POS_Status_WaitPrinted(kGenerousMs), 0);
    }
    // Every row of the four receipts was printed once the faults were mended.
    EXPECT_TRUE(reported(host, paperStopped(4 * paperOf(kLongReceipt))));
}

TEST_P(PacedPrinter, WaitPrinted_PrinterKilledMidJobGivesNoAnswer) {
    print(kLongReceipt);
    ASSERT_EQ(host.control("paper out").rfind("ok", 0), 0u);  // so that it cannot finish
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        host.stop();
    });
    EXPECT_EQ(POS_Status_WaitPrinted(kGenerousMs), -7);
    killer.join();
    // The send finds it gone too.
    EXPECT_EQ(POS_Status_WaitPrinted(1000), -7);
}

TEST_P(PacedPrinter, ReadEvent_DrawerCoverAndPaperChangesArriveInOrder) {
    ASSERT_EQ(POS_Status_SetAutoStatus(15), 0);
    EXPECT_EQ(POS_Status_ReadEvent(kGenerousMs), 0);  // the state at once: all well
    const struct {
        const char *control;
        int flags;
    } steps[] = {
        {"drawer open", OSTREL_EVENT_DRAWER_OPEN},
        {"cover open", OSTREL_EVENT_DRAWER_OPEN | OSTREL_EVENT_OFFLINE | OSTREL_EVENT_COVER_OPEN},
        {"paper near-end", OSTREL_EVENT_DRAWER_OPEN | OSTREL_EVENT_OFFLINE | OSTREL_EVENT_COVER_OPEN | OSTREL_EVENT_PAPER_NEAR_END},
        {"paper out", OSTREL_EVENT_DRAWER_OPEN | OSTREL_EVENT_OFFLINE | OSTREL_EVENT_COVER_OPEN | OSTREL_EVENT_PAPER_OUT},
        {"cover close", OSTREL_EVENT_DRAWER_OPEN | OSTREL_EVENT_OFFLINE | OSTREL_EVENT_PAPER_OUT},
        {"paper ok", OSTREL_EVENT_DRAWER_OPEN},
        {"cutter-error on", OSTREL_EVENT_DRAWER_OPEN | OSTREL_EVENT_OFFLINE | OSTREL_EVENT_CUTTER_ERROR},
        {"cutter-error off", OSTREL_EVENT_DRAWER_OPEN},
        {"drawer close", 0},
    };
    for (const auto &step : steps) ASSERT_EQ(host.control(step.control).rfind("ok", 0), 0u) << step.control;
    for (const auto &step : steps) EXPECT_EQ(POS_Status_ReadEvent(kGenerousMs), step.flags) << step.control;
    EXPECT_EQ(POS_Status_ReadEvent(0), -2);  // one message per change, no more
}

TEST_P(PacedPrinter, ReadEvent_OnlyTheEnabledConditionsSendMessages) {
    ASSERT_EQ(POS_Status_SetAutoStatus(1), 0);  // the drawer only
    EXPECT_EQ(POS_Status_ReadEvent(kGenerousMs), 0);
    ASSERT_EQ(host.control("cover open").rfind("ok", 0), 0u);
    ASSERT_EQ(host.control("drawer open").rfind("ok", 0), 0u);
    // The message of the drawer carries the whole state, the cover included.
    EXPECT_EQ(POS_Status_ReadEvent(kGenerousMs), OSTREL_EVENT_DRAWER_OPEN | OSTREL_EVENT_OFFLINE | OSTREL_EVENT_COVER_OPEN);
    EXPECT_EQ(POS_Status_ReadEvent(0), -2);
    ASSERT_EQ(POS_Status_SetAutoStatus(0), 0);
    EXPECT_EQ(POS_Status_ReadEvent(0), -4);
}

TEST_P(PacedPrinter, RealtimeStatus_WithAutomaticStatusOnKeepsTheMessagesForReadEvent) {
    ASSERT_EQ(POS_Status_SetAutoStatus(15), 0);
    // The message sent at once comes before this answer.
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(2), 0);
    ASSERT_EQ(host.control("cover open").rfind("ok", 0), 0u);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(2), 2);
    EXPECT_EQ(POS_Status_ReadEvent(0), 0);
    EXPECT_EQ(POS_Status_ReadEvent(0), OSTREL_EVENT_OFFLINE | OSTREL_EVENT_COVER_OPEN);
    EXPECT_EQ(POS_Status_ReadEvent(0), -2);
}

TEST_P(PacedPrinter, QueryErrState_WithAutomaticStatusOnKeepsTheMessagesForReadEvent) {
    ASSERT_EQ(POS_Status_SetAutoStatus(15), 0);
    EXPECT_EQ(QueryErrState(), 0);
    ASSERT_EQ(host.control("recoverable-error on").rfind("ok", 0), 0u);
    EXPECT_EQ(QueryErrState(), 2);
    EXPECT_EQ(POS_Status_ReadEvent(0), 0);
    EXPECT_EQ(POS_Status_ReadEvent(0), OSTREL_EVENT_OFFLINE | OSTREL_EVENT_RECOVERABLE);
    EXPECT_EQ(POS_Status_ReadEvent(0), -2);
}

TEST_P(PacedPrinter, RealtimeStatus_IsAnsweredAtOnceWhilePrinting) {
    print(kLongReceipt);
    ASSERT_EQ(host.control("drawer open").rfind("ok", 0), 0u);
    EXPECT_EQ(POS_Status_RTQueryTypeStatus(1), 0);  // pin 3 low: the drawer open
    EXPECT_FALSE(reported(host, paperStopped(paperOf(kLongReceipt))));
    EXPECT_EQ(POS_Status_WaitPrinted(kGenerousMs), 0);
}

TEST_P(PacedPrinter, WaitPrinted_SkipsOtherAnswersAndUsesAnIdentifierOfItsOwnEachCall) {
    print(receiptOfLines(2));
    ASSERT_EQ(POS_Status_QueryTaskStatus(), 0);  // answered with 1234 first
    ASSERT_EQ(POS_Status_SetAutoStatus(15), 0);
    EXPECT_EQ(POS_Status_WaitPrinted(kGenerousMs), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(POS_Status_WaitPrinted(kGenerousMs), 0);
    EXPECT_EQ(POS_Status_ReadEvent(0), 0);  // kept while the wait skipped it
    ASSERT_EQ(host.control("flush").rfind("ok", 0), 0u);
    const std::string png = host.waitForPage(1);
    ASSERT_FALSE(png.empty());
    std::ifstream in(std::filesystem::path(png).replace_extension(".bin"), std::ios::binary);
    const Bytes raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Bytes request = {0x1d, '(', 'H', 0x06, 0x00, 0x30, 0x30};
    std::vector<std::string> ids;
    for (auto at = raw.begin(); (at = std::search(at, raw.end(), request.begin(), request.end())) != raw.end(); ++at) {
        ASSERT_GE(raw.end() - at, 11);
        ids.emplace_back(at + 7, at + 11);
    }
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids[0], "1234");
    for (std::size_t i = 1; i < ids.size(); ++i) {
        EXPECT_TRUE(std::all_of(ids[i].begin(), ids[i].end(), [](char c) { return c >= '0' && c <= '9'; })) << ids[i];
        EXPECT_NE(ids[i], "1234");
        EXPECT_NE(ids[i], ids[i - 1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, PacedPrinter, ::testing::Values(Link::Tcp, Link::Serial), nameOf);

TEST(PrintedConfirmationArguments, OutOfRangeValuesAreRefusedBeforeAnythingIsSent) {
    EXPECT_EQ(POS_Status_WaitPrinted(0), -1);
    EXPECT_EQ(POS_Status_WaitPrinted(600001), -1);
    EXPECT_EQ(POS_Status_SetAutoStatus(-1), -1);
    EXPECT_EQ(POS_Status_SetAutoStatus(16), -1);
    EXPECT_EQ(POS_Status_ReadEvent(-1), -1);
    EXPECT_EQ(POS_Status_ReadEvent(600001), -1);
    EXPECT_EQ(POS_Status_ReadEvent(0), -4);
}

}  // namespace
}  // namespace vp
