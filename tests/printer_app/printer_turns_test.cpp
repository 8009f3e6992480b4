// One job at a time per printer: jobs on many threads take turns, a job started twice is
// refused the second time, and a job cancelled while it waits gives up its place.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "printer_turns.h"

namespace mtxapp {
namespace {

using Outcome = PrinterTurns::Outcome;

TEST(PrinterTurns, JobsOnManyThreadsHoldThePrinterOneAtATime) {
    PrinterTurns turns;
    int printerA = 0;
    int printerB = 0;
    std::atomic<int> holdingA{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> printed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 25; ++round) {
                const int jobId = 1 + t * 100 + round;
                ASSERT_EQ(turns.take(&printerA, jobId), Outcome::Granted);
                const int now = ++holdingA;
                int seen = mostAtOnce.load();
                while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield();
                --holdingA;
                ++printed;
                turns.give(&printerA, jobId);
            }
        });
    }
    // Another printer is never kept waiting by the first one's jobs.
    ASSERT_EQ(turns.take(&printerA, 100000), Outcome::Granted);
    EXPECT_EQ(turns.take(&printerB, 100000), Outcome::Granted);
    turns.give(&printerB, 100000);
    turns.give(&printerA, 100000);
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(mostAtOnce.load(), 1);
    EXPECT_EQ(printed.load(), 16 * 25);
}

TEST(PrinterTurns, AJobStartedASecondTimeIsRefused) {
    PrinterTurns turns;
    int printer = 0;
    ASSERT_EQ(turns.take(&printer, 7), Outcome::Granted);
    // While it prints, and after it printed.
    EXPECT_EQ(turns.take(&printer, 7), Outcome::Duplicate);
    turns.give(&printer, 7);
    EXPECT_EQ(turns.take(&printer, 7), Outcome::Duplicate);
    EXPECT_EQ(turns.take(&printer, 8), Outcome::Granted);
    turns.give(&printer, 8);
}

TEST(PrinterTurns, AJobCancelledWhileItWaitsGivesUpItsPlace) {
    PrinterTurns turns;
    int printer = 0;
    ASSERT_EQ(turns.take(&printer, 1), Outcome::Granted);
    std::atomic<bool> wanted{true};
    std::atomic<int> asked{0};
    Outcome waiting = Outcome::Granted;
    std::thread second([&] {
        waiting = turns.take(&printer, 2, [&] {
            ++asked;
            return wanted.load();
        });
    });
    while (asked.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    wanted = false;
    second.join();
    EXPECT_EQ(waiting, Outcome::Cancelled);
    // The first job still holds the printer; when it is done, the next job gets it.
    turns.give(&printer, 2);
    std::atomic<bool> third{false};
    std::thread next([&] {
        EXPECT_EQ(turns.take(&printer, 3), Outcome::Granted);
        third = true;
        turns.give(&printer, 3);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(third.load());
    turns.give(&printer, 1);
    next.join();
    EXPECT_TRUE(third.load());
}

}  // namespace
}  // namespace mtxapp
