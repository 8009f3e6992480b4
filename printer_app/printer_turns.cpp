/*
 * Lets one job at a time use a printer, with all state behind a single mutex. A job number is
 * recorded before the wait, so a second start is refused even while the first still queues, and
 * also after a cancelled wait. Holder 0 means a free printer, so job numbers must not be 0.
 */
#include "printer_turns.h"

#include <chrono>

namespace mtxapp {

namespace {

constexpr auto kCancelPoll = std::chrono::milliseconds(500);
// The job numbers remembered per printer: far more than are ever started at once.
constexpr std::size_t kRememberedStarts = 4096;

}  // namespace

PrinterTurns::Outcome PrinterTurns::take(const void *printer, int jobId, const std::function<bool()> &keepGoing) {
    std::unique_lock<std::mutex> lock(mutex_);
    Printer &state = printers_[printer];
    if (!state.started.insert(jobId).second) return Outcome::Duplicate;
    // The set is sorted, so the lowest number is forgotten first.
    if (state.started.size() > kRememberedStarts) state.started.erase(state.started.begin());
    while (state.holder != 0) {
        changed_.wait_for(lock, kCancelPoll);
        if (state.holder == 0) break;
        if (keepGoing) {
            // The callback runs unlocked, so other jobs can take or give turns meanwhile; the loop
            // then checks the holder again.
            lock.unlock();
            const bool wanted = keepGoing();
            lock.lock();
            if (!wanted) return Outcome::Cancelled;
        }
    }
    state.holder = jobId;
    return Outcome::Granted;
}

void PrinterTurns::give(const void *printer, int jobId) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        Printer &state = printers_[printer];
        if (state.holder != jobId) return;
        state.holder = 0;
    }
    changed_.notify_all();
}

PrinterTurns &printerTurns() {
    static PrinterTurns turns;
    return turns;
}

}  // namespace mtxapp
