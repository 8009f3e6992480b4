// An IPP client of the printer application's tests: Print-Job with any document format
// and bytes, and a job's state read back, as a till or a hostile client sends them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mtxapp::test {

struct SentJob {
    int status = -1;  // the IPP status of the answer (ipp_status_t), -1 without one
    int jobId = 0;
    std::string message;  // the status message
};

// Sends `document` as one Print-Job to printer `name`, with `format` as its
// document-format and each (name, keyword) of `options` as a job attribute.
SentJob printJob(int port, const std::string &name, const std::string &format, const std::vector<std::uint8_t> &document,
                 const std::vector<std::pair<std::string, std::string>> &options = {});

struct JobState {
    int state = 0;  // ipp_jstate_t, 0 when the job is not known
    std::string message;
    std::vector<std::string> reasons;
};

JobState jobState(int port, const std::string &name, int jobId);

// Asks until the job is completed, cancelled or aborted (or gone from the printer's
// history, which keeps the last 100), or the time is up.
JobState waitForJobEnd(int port, const std::string &name, int jobId,
                       std::chrono::seconds timeout = std::chrono::seconds(60));

bool isDone(const JobState &state);

// The numbers of the printer's jobs Get-Jobs lists for `whichJobs` ("completed",
// "not-completed"), once each time it lists one.
std::vector<int> jobIds(int port, const std::string &name, const std::string &whichJobs);

// The values of one of the printer's attributes, as text.
std::vector<std::string> printerValues(int port, const std::string &name, const std::string &attribute);

}  // namespace mtxapp::test
