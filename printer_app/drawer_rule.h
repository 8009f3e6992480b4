// The cash drawer rule of the job path: a job opens the drawer only when the client that
// sent it may (this computer, the drawer group, or anyone where configured). Each job's
// origin is noted as PAPPL creates it, on the thread that serves its request.
#pragma once

#include <pappl/pappl.h>

#include "raster_job.h"

namespace mtxapp {

// PAPPL's event callback: notes the origin of each job created, forgets it once done.
void noteJobEvent(pappl_system_t *system, pappl_printer_t *printer, pappl_job_t *job, pappl_event_t event,
                  void *data);

// `options` without the drawer pulse when the job's origin may not open the drawer.
rasterjob::PageOptions withDrawerRule(pappl_job_t *job, rasterjob::PageOptions options);

}  // namespace mtxapp
