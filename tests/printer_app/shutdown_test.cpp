// The server stops when told to (SIGTERM, as systemd stops it) while a job waits for the
// printer, and the job says why it did not print; killed, it prints its queued jobs when it
// is started again.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <cups/cups.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "coded_receipts.h"
#include "print_client.h"

namespace mtxapp::test {
namespace {

using ::testing::HasSubstr;

TEST_F(AppWithPrinter, SigtermStopsTheServerWhileAJobWaitsForPaper) {
    ASSERT_THAT(control("paper out"), HasSubstr("ok"));
    std::string format;
    const std::vector<std::uint8_t> receipt = codedReceipt("WAITING", ReceiptKind::Png, format);
    const SentJob sent = printJob(server_->port(), kReceipts, format, receipt);
    ASSERT_EQ(sent.status, IPP_STATUS_OK) << sent.message;
    // The job is at the printer and waits.
    JobState state;
    for (int tries = 0; tries < 600; ++tries) {
        state = jobState(server_->port(), kReceipts, sent.jobId);
        if (state.message == "Waiting for the printer") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(state.message, "Waiting for the printer") << server_->logTail();

    // PAPPL alone waits a minute for the job, then stops regardless.
    EXPECT_TRUE(server_->stop(std::chrono::seconds(30))) << server_->logTail();
    std::ifstream log(folder_ + "/app/app.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("The server stopped while the job waited for the printer"), std::string::npos)
        << server_->logTail();
    EXPECT_TRUE(printer_->waitForPage(1, std::chrono::seconds(1)).empty());
}

// Receipts accepted while the paper is out, the server killed and started again, the
// paper back: each prints once, the one that was waiting for paper too; none stays pending
// or processing.
TEST_F(AppWithPrinter, JobsQueuedWhenTheServerIsKilledPrintAfterItsRestart) {
    ASSERT_THAT(control("paper out"), HasSubstr("ok"));
    std::vector<int> jobs;
    for (int n = 0; n < 4; ++n) {
        std::string format;
        const std::vector<std::uint8_t> receipt = codedReceipt("QUEUED" + std::to_string(n), ReceiptKind::Png, format);
        const SentJob sent = printJob(server_->port(), kReceipts, format, receipt);
        ASSERT_EQ(sent.status, IPP_STATUS_OK) << sent.message;
        jobs.push_back(sent.jobId);
    }
    JobState first;
    for (int tries = 0; tries < 600 && first.message != "Waiting for the printer"; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        first = jobState(server_->port(), kReceipts, jobs.front());
    }
    ASSERT_EQ(first.message, "Waiting for the printer") << server_->logTail();

    ASSERT_TRUE(server_->killAndRestart()) << server_->failure();
    ASSERT_THAT(control("paper ok"), HasSubstr("ok"));
    std::size_t completed = 0;
    for (int id : jobs) {
        const JobState end = waitForJobEnd(server_->port(), kReceipts, id, std::chrono::seconds(120));
        ASSERT_NE(end.state, 0) << "job " << id << " is gone";
        EXPECT_TRUE(isDone(end)) << "job " << id << " stays " << end.state << ": " << end.message << "\n"
                                 << server_->logTail();
        if (end.state == IPP_JSTATE_COMPLETED) ++completed;
        if (end.state == IPP_JSTATE_ABORTED) {
            EXPECT_FALSE(end.message.empty()) << "job " << id;
        }
    }
    std::vector<std::string> pages;
    for (std::size_t n = 1; n <= completed; ++n) pages.push_back(printer_->waitForPage(n, std::chrono::seconds(30)));
    EXPECT_TRUE(printer_->waitForPage(completed + 1, std::chrono::seconds(2)).empty());
    std::vector<std::string> codes = codesOnPages(pages);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"QUEUED0", "QUEUED1", "QUEUED2", "QUEUED3"}));
}

}  // namespace
}  // namespace mtxapp::test
