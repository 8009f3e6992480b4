// One job at a time on each printer, whatever the print system does: PAPPL 1.3.1 reads
// whether a printer is busy without its lock, so two requests at once can start two jobs
// together, or the same job on two threads. A job takes the printer's turn before its
// first byte and gives it back after its last; a job that was started before is refused.
// Needs no PAPPL.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace mtxapp {

class PrinterTurns {
public:
    enum class Outcome {
        Granted,    // the job has the printer until give()
        Duplicate,  // the job was started before: this start must not print it again
        Cancelled,  // `keepGoing` said no while the job waited
    };

    // Waits until no other job holds `printer`, asking `keepGoing` (when given) twice a
    // second whether the job is still wanted.
    Outcome take(const void *printer, int jobId, const std::function<bool()> &keepGoing = {});
    // Hands the printer on; a job that does not hold it changes nothing.
    void give(const void *printer, int jobId);

private:
    struct Printer {
        int holder = 0;
        std::set<int> started;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<const void *, Printer> printers_;
};

// The turns of this program's printers.
PrinterTurns &printerTurns();

}  // namespace mtxapp
