// Whether a job's processing thread runs in this program (see job_starts.cpp).
#pragma once

namespace mtxapp {

// True from the start of job `id`'s thread until it has ended.
bool jobThreadRuns(int id);

}  // namespace mtxapp
