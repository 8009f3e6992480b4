// The printer's real-time status bytes as the conditions the printer application shows.
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "printer_status.h"
#include "virtual_printer/virtual_printer.h"

namespace mtxapp {
namespace {

// The optionals hold the two raw answers, with nullopt for a printer that sent nothing; `what`
// names the failing row in the test output.
struct StatusCase {
    const char *what;
    std::optional<std::uint8_t> offline;
    std::optional<std::uint8_t> paper;
    PrinterConditions expected;
};

// The flags go in the order off-line, cover open, paper out, paper low, which the four bare
// booleans in the tables below depend on.
PrinterConditions conditions(bool offline, bool cover, bool out, bool low) {
    PrinterConditions c;
    c.offline = offline;
    c.coverOpen = cover;
    c.paperOut = out;
    c.paperLow = low;
    return c;
}

TEST(PrinterStatus, StatusBytesBecomeConditions) {
    // Bits 1 and 4 are set in every valid status byte and bits 0 and 7 are clear, so 0x12 is a
    // plain "ready". In the off-line byte 0x16 adds bit 2 (cover) and 0x32 adds bit 5 (paper out).
    // In the paper byte 0x1E adds bits 2 and 3 (near end) and 0x72 adds bits 5 and 6 (out). 0x00
    // and 0x92 break the fixed pattern and count as no answer, while a garbled paper byte leaves
    // the off-line byte's result standing.
    const std::vector<StatusCase> cases{
        {"ready", 0x12, 0x12, conditions(false, false, false, false)},
        {"cover open", 0x16, 0x12, conditions(false, true, false, false)},
        {"paper out, both bytes", 0x32, 0x72, conditions(false, false, true, false)},
        {"paper out, paper sensor only", 0x12, 0x72, conditions(false, false, true, false)},
        {"paper out, off-line byte only", 0x32, std::nullopt, conditions(false, false, true, false)},
        {"near end", 0x12, 0x1E, conditions(false, false, false, true)},
        {"near end and cover", 0x16, 0x1E, conditions(false, true, false, true)},
        {"no answer", std::nullopt, std::nullopt, conditions(true, false, false, false)},
        {"not a status byte", 0x00, 0x12, conditions(true, false, false, false)},
        {"bit 7 set", 0x92, 0x12, conditions(true, false, false, false)},
        {"paper byte garbled", 0x12, 0xFF, conditions(false, false, false, false)},
    };
    for (const StatusCase &c : cases) {
        // The whole struct is compared, so a condition raised by mistake fails the row just as a
        // missing one does.
        EXPECT_EQ(conditionsFrom(c.offline, c.paper), c.expected) << c.what;
    }
}

TEST(PrinterStatus, OnlyPaperOutCoverAndSilenceStopPrinting) {
    // Low paper is only a warning: the roll can still take the job.
    EXPECT_FALSE(conditions(false, false, false, true).stopsPrinting());
    EXPECT_FALSE(conditions(false, false, false, false).stopsPrinting());
    EXPECT_TRUE(conditions(true, false, false, false).stopsPrinting());
    EXPECT_TRUE(conditions(false, true, false, false).stopsPrinting());
    EXPECT_TRUE(conditions(false, false, true, false).stopsPrinting());
}

// Asked of the virtual printer's own status bytes, each simulated state reads back as
// itself; a printer that does not answer is asked once.
TEST(PrinterStatus, QueryReadsTheVirtualPrintersStates) {
    struct Case {
        vp::PaperState paper;
        bool cover;
        PrinterConditions expected;
    };
    const std::vector<Case> cases{
        {vp::PaperState::Ok, false, conditions(false, false, false, false)},
        {vp::PaperState::NearEnd, false, conditions(false, false, false, true)},
        {vp::PaperState::Out, false, conditions(false, false, true, false)},
        {vp::PaperState::Ok, true, conditions(false, true, false, false)},
    };
    for (const Case &c : cases) {
        // A fresh printer for each case keeps one case's state out of the next.
        vp::VirtualPrinter printer;
        // Start from the printer's own status and change two fields, so the remaining ones keep
        // their initial values.
        vp::SimulatedStatus status = printer.status();
        status.paper = c.paper;
        status.coverOpen = c.cover;
        printer.setStatus(status);
        std::vector<std::uint8_t> asked;
        const PrinterConditions read = queryConditions([&](std::uint8_t request) -> std::optional<std::uint8_t> {
            asked.push_back(request);
            // DLE EOT n, the ESC/POS real-time status request; n selects which status byte comes
            // back.
            const std::uint8_t query[] = {0x10, 0x04, request};
            const vp::Bytes answer = printer.feed(query);
            // Just one byte counts as an answer; an empty or longer reply is passed on as silence.
            if (answer.size() != 1) return std::nullopt;
            return answer[0];
        });
        EXPECT_EQ(read, c.expected);
        // Fixes both the order and the number of requests: off-line status first, then paper, once
        // each.
        EXPECT_EQ(asked, (std::vector<std::uint8_t>{kOfflineStatus, kPaperStatus}));
    }
    int asks = 0;
    // With no answer to the first request the result is already off-line, so the paper request is
    // not sent.
    const PrinterConditions silent = queryConditions([&](std::uint8_t) -> std::optional<std::uint8_t> {
        ++asks;
        return std::nullopt;
    });
    EXPECT_TRUE(silent.offline);
    EXPECT_EQ(asks, 1);
}

}  // namespace
}  // namespace mtxapp
