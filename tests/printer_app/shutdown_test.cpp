// The server stops when told to (SIGTERM, as systemd stops it) while a job waits for the
// printer, and the job says why it did not print.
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

}  // namespace
}  // namespace mtxapp::test
