// Twenty tills at once, ten receipts each, PNG, JPEG and PWG raster mixed: every receipt
// is accepted (raster too while another job prints) and prints exactly once and whole,
// counted by the code each carries, read back from the virtual printer's pages with zbarimg.
#include <algorithm>
#include <atomic>
#include <fstream>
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

constexpr int kTills = 20;
constexpr int kReceiptsPerTill = 10;

// What the server logged of one job.
std::string jobLog(const std::string &logFile, int jobId) {
    std::ifstream in(logFile);
    const std::string tag = "[Job " + std::to_string(jobId) + "]";
    std::string lines;
    for (std::string line; std::getline(in, line);) {
        if (line.find(tag) != std::string::npos) lines += line + "\n";
    }
    return lines;
}

struct Receipt {
    std::string code;
    std::string format;
    std::vector<std::uint8_t> document;
    SentJob sent;
};

TEST_F(AppWithPrinter, TwentyTillsAtOnceEachReceiptPrintsExactlyOnceAndWhole) {
    const auto jobLog = [this](int jobId) { return test::jobLog(folder_ + "/app/app.log", jobId); };
    std::vector<std::vector<Receipt>> tills(kTills);
    std::vector<std::string> expected;
    for (int till = 0; till < kTills; ++till) {
        for (int n = 0; n < kReceiptsPerTill; ++n) {
            Receipt receipt;
            receipt.code = "TILL" + std::to_string(till) + "-RECEIPT" + std::to_string(n);
            constexpr ReceiptKind kKinds[] = {ReceiptKind::Png, ReceiptKind::Jpeg, ReceiptKind::PwgRaster};
            const ReceiptKind kind = kKinds[(till + n) % 3];
            receipt.document = codedReceipt(receipt.code, kind, receipt.format);
            expected.push_back(receipt.code);
            tills[static_cast<std::size_t>(till)].push_back(std::move(receipt));
        }
    }
    std::vector<std::thread> threads;
    for (std::vector<Receipt> &till : tills) {
        threads.emplace_back([this, &till] {
            for (Receipt &receipt : till) {
                receipt.sent = printJob(server_->port(), kReceipts, receipt.format, receipt.document);
            }
        });
    }
    for (std::thread &thread : threads) thread.join();

    for (const std::vector<Receipt> &till : tills) {
        for (const Receipt &receipt : till) {
            ASSERT_EQ(receipt.sent.status, IPP_STATUS_OK) << receipt.code << ": " << receipt.sent.message;
            const JobState end = waitForJobEnd(server_->port(), kReceipts, receipt.sent.jobId, std::chrono::seconds(300));
            // The first ones may be gone from the printer's history (it keeps 100): their
            // receipts below say how they ended.
            if (end.state == 0) continue;
            EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << receipt.code << ": " << end.message << "\n"
                                                        << jobLog(receipt.sent.jobId);
        }
    }
    const std::size_t receipts = expected.size();
    ASSERT_FALSE(printer_->waitForPage(receipts, std::chrono::seconds(120)).empty()) << server_->logTail();
    std::vector<std::string> pages;
    for (std::size_t n = 1; n <= receipts; ++n) pages.push_back(printer_->waitForPage(n, std::chrono::seconds(1)));
    // Nothing more than one page a receipt.
    EXPECT_TRUE(printer_->waitForPage(receipts + 1, std::chrono::seconds(2)).empty());
    std::vector<std::string> codes = codesOnPages(pages);
    std::sort(codes.begin(), codes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(codes, expected);
    std::string status;
    EXPECT_EQ(server_->run({"status"}, &status), 0) << status;
}

// PAPPL 1.3.1 may start a job twice when requests come at once; each job must still end
// once, and be listed once among the completed ones. All receipts fit the history (100).
TEST_F(AppWithPrinter, JobsSubmittedAtOnceAreEachCompletedOnce) {
    constexpr int kClients = 16;
    constexpr int kRounds = 5;
    std::string format;
    const std::vector<std::uint8_t> document = codedReceipt("AT-ONCE", ReceiptKind::Png, format);
    std::vector<int> sent;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<SentJob> jobs(kClients);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (SentJob &job : jobs) {
            threads.emplace_back([&] {
                // Every client's request goes out at the same moment.
                ++ready;
                while (ready.load() < kClients) std::this_thread::yield();
                job = printJob(server_->port(), kReceipts, format, document);
            });
        }
        for (std::thread &thread : threads) thread.join();
        for (const SentJob &job : jobs) {
            ASSERT_EQ(job.status, IPP_STATUS_OK) << job.message;
            sent.push_back(job.jobId);
        }
    }
    for (int id : sent) {
        EXPECT_EQ(waitForJobEnd(server_->port(), kReceipts, id, std::chrono::seconds(300)).state, IPP_JSTATE_COMPLETED)
            << "job " << id;
    }
    std::vector<int> completed = jobIds(server_->port(), kReceipts, "completed");
    std::sort(completed.begin(), completed.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(completed, sent);
    EXPECT_FALSE(printer_->waitForPage(sent.size(), std::chrono::seconds(120)).empty()) << server_->logTail();
    EXPECT_TRUE(printer_->waitForPage(sent.size() + 1, std::chrono::seconds(2)).empty());
}

}  // namespace
}  // namespace mtxapp::test
