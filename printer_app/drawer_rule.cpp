/*
 * Carries the drawer permission from the request that creates a job to the later moment its
 * options are applied. The job event callback stores or removes the answer in a locked map, and
 * withDrawerRule looks it up there.
 */
#include "drawer_rule.h"

#include <map>
#include <mutex>
#include <utility>

#include "client_gate.h"

namespace mtxapp {

namespace {

using JobKey = std::pair<int, int>;  // printer id, job id

// `lock` guards `mayPulse`, as events and option lookups may come from different threads.
struct Origins {
    std::mutex lock;
    std::map<JobKey, bool> mayPulse;
};

Origins &origins() {
    static Origins instance;
    return instance;
}

JobKey keyOf(pappl_printer_t *printer, pappl_job_t *job) { return {papplPrinterGetID(printer), papplJobGetID(job)}; }

}  // namespace

void noteJobEvent(pappl_system_t *, pappl_printer_t *printer, pappl_job_t *job, pappl_event_t event, void *) {
    if (printer == nullptr || job == nullptr) return;
    Origins &o = origins();
    if (event & PAPPL_EVENT_JOB_CREATED) {
        std::lock_guard<std::mutex> hold(o.lock);
        // Must be asked during the creation event: the answer belongs to the request this thread
        // is serving.
        o.mayPulse[keyOf(printer, job)] = currentRequestMayPulseDrawer();
    } else if (event & PAPPL_EVENT_JOB_COMPLETED) {
        std::lock_guard<std::mutex> hold(o.lock);
        o.mayPulse.erase(keyOf(printer, job));
    }
}

rasterjob::PageOptions withDrawerRule(pappl_job_t *job, rasterjob::PageOptions options) {
    if (options.drawer == rasterjob::DrawerPulse::None) return options;
    bool allowed = false;
    {
        Origins &o = origins();
        std::lock_guard<std::mutex> hold(o.lock);
        const auto found = o.mayPulse.find(keyOf(papplJobGetPrinter(job), job));
        // A job with no noted origin is treated as not allowed.
        allowed = found != o.mayPulse.end() && found->second;
    }
    if (!allowed) {
        papplLogJob(job, PAPPL_LOGLEVEL_WARN,
                    "The cash drawer stays closed: the job comes from a client that may not open it");
        options.drawer = rasterjob::DrawerPulse::None;
    }
    return options;
}

}  // namespace mtxapp
