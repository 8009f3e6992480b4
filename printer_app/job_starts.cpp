// One processing thread per job, whatever PAPPL does. PAPPL 1.3.1 reads whether a printer
// is busy without its lock, so two requests at once can both find the same job pending
// and start a thread for it each: both threads then finish the job, which is listed twice
// among the completed jobs and freed twice when the history is cleaned. The program takes
// the place of pthread_create, which PAPPL starts a job's thread with, and starts a job's
// thread only when none of that job's runs: a second start gets a thread that does
// nothing, so that PAPPL, which detaches it, sees a start that worked. Every other thread
// is started as it asks. PAPPL starts pending jobs already while it loads its state, before
// the system runs, and such a job ends at once as aborted yet pending, where nothing ever
// starts it again: a job's thread waits until the system has run. A start asked by the job's own thread, as it ends (PAPPL finds
// the job still pending then), is no second start: that thread prints no more.
#include "job_starts.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include <pappl/pappl.h>

#include "stop_signal.h"

namespace {

using StartRoutine = void *(*)(void *);
using CreateFunction = int (*)(pthread_t *, const pthread_attr_t *, StartRoutine, void *);

CreateFunction nextCreate() {
    static const CreateFunction next = reinterpret_cast<CreateFunction>(::dlsym(RTLD_NEXT, "pthread_create"));
    return next;
}

// PAPPL's routine of a job's thread: what each start of a job runs.
StartRoutine jobRoutine() {
    static const StartRoutine routine = reinterpret_cast<StartRoutine>(::dlsym(RTLD_DEFAULT, "_papplJobProcess"));
    return routine;
}

// The jobs whose thread runs, by number (a job's memory may be reused once it is gone),
// each with the run that thread is: a run ending forgets only itself.
struct RunningJobs {
    std::mutex lock;
    std::map<int, std::uint64_t> runs;
    std::uint64_t lastRun = 0;
};

RunningJobs &runningJobs() {
    static RunningJobs jobs;
    return jobs;
}

struct JobRun {
    void *job;
    int id;
    std::uint64_t run;
};

// The job run of this thread, if it is a job's.
thread_local JobRun tCurrentRun{nullptr, 0, 0};

// Whether the system has run, so that jobs may be processed; once it has, it is never
// waited for again (it stops running as it shuts down, and the jobs then end as PAPPL
// ends them).
std::atomic<bool> gSystemHasRun{false};

void waitForTheSystem(pappl_job_t *job) {
    pappl_system_t *system = papplPrinterGetSystem(papplJobGetPrinter(job));
    while (!gSystemHasRun.load()) {
        if (papplSystemIsRunning(system) || mtxapp::serverStopping()) {
            gSystemHasRun.store(true);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void *runJob(void *argument) {
    tCurrentRun = *static_cast<JobRun *>(argument);
    delete static_cast<JobRun *>(argument);
    waitForTheSystem(static_cast<pappl_job_t *>(tCurrentRun.job));
    void *const result = jobRoutine()(tCurrentRun.job);
    RunningJobs &jobs = runningJobs();
    const std::lock_guard<std::mutex> hold(jobs.lock);
    const auto found = jobs.runs.find(tCurrentRun.id);
    if (found != jobs.runs.end() && found->second == tCurrentRun.run) jobs.runs.erase(found);
    return result;
}

void *doNothing(void *) { return nullptr; }

}  // namespace

extern "C" int pthread_create(pthread_t *__restrict thread, const pthread_attr_t *__restrict attributes,
                              StartRoutine routine, void *__restrict argument) noexcept {
    const CreateFunction next = nextCreate();
    if (next == nullptr) return EAGAIN;
    if (routine != jobRoutine()) return next(thread, attributes, routine, argument);

    // PAPPL asks with the printer's lock held, while the job is still pending: a job
    // whose thread has not yet marked it processing is still among the running ones.
    auto *job = static_cast<pappl_job_t *>(argument);
    const int id = papplJobGetID(job);
    RunningJobs &jobs = runningJobs();
    std::unique_lock<std::mutex> hold(jobs.lock);
    const auto found = jobs.runs.find(id);
    const bool ownThreadEnds = found != jobs.runs.end() && tCurrentRun.id == id && tCurrentRun.run == found->second;
    if (found != jobs.runs.end() && !ownThreadEnds) {
        hold.unlock();
        papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The job was started a second time; that start does nothing");
        return next(thread, attributes, doNothing, nullptr);
    }
    const std::uint64_t before = found != jobs.runs.end() ? found->second : 0;
    auto *run = new (std::nothrow) JobRun{job, id, ++jobs.lastRun};
    jobs.runs[id] = run != nullptr ? run->run : 0;
    const int status = run != nullptr ? next(thread, attributes, runJob, run) : ENOMEM;
    if (status != 0) {
        delete run;
        if (before != 0) {
            jobs.runs[id] = before;
        } else {
            jobs.runs.erase(id);
        }
    }
    return status;
}

bool mtxapp::jobThreadRuns(int id) {
    RunningJobs &jobs = runningJobs();
    const std::lock_guard<std::mutex> hold(jobs.lock);
    return jobs.runs.count(id) != 0;
}
