// One processing thread per job, whatever PAPPL does. PAPPL 1.3.1 reads whether a printer
// is busy without its lock, so two requests at once can both find the same job pending
// and start a thread for it each: both threads then finish the job, which is listed twice
// among the completed jobs and freed twice when the history is cleaned. The program takes
// the place of pthread_create, which PAPPL starts a job's thread with, and starts a job's
// thread only when none of that job's runs: a second start gets a thread that does
// nothing, so that PAPPL, which detaches it, sees a start that worked. Every other thread
// is started as it asks.
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <mutex>
#include <new>
#include <set>

#include <pappl/pappl.h>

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

// The jobs whose thread runs, by number: a job's memory may be reused once it is gone.
struct RunningJobs {
    std::mutex lock;
    std::set<int> ids;
};

RunningJobs &runningJobs() {
    static RunningJobs jobs;
    return jobs;
}

struct JobRun {
    void *job;
    int id;
};

void *runJob(void *argument) {
    const JobRun run = *static_cast<JobRun *>(argument);
    delete static_cast<JobRun *>(argument);
    void *const result = jobRoutine()(run.job);
    RunningJobs &jobs = runningJobs();
    const std::lock_guard<std::mutex> hold(jobs.lock);
    jobs.ids.erase(run.id);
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
    if (!jobs.ids.insert(id).second) {
        hold.unlock();
        papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The job was started a second time; that start does nothing");
        return next(thread, attributes, doNothing, nullptr);
    }
    auto *run = new (std::nothrow) JobRun{job, id};
    const int status = run != nullptr ? next(thread, attributes, runJob, run) : ENOMEM;
    if (status != 0) {
        delete run;
        jobs.ids.erase(id);
    }
    return status;
}
