// The checks that run on the server's connections before PAPPL sees them. PAPPL 1.3.1
// accepts every peer of its sub-command socket as the administrator, serves every web
// page and administrative IPP operation to any address, and reads requests of any size;
// and names every user's jobs to anyone; it offers no hook ahead of any of that. So the
// program takes the place of the libcups calls PAPPL accepts connections, reads requests
// and sizes answers with (httpAcceptConnection, httpReadRequest, ippRead, ippLength,
// httpClose) and passes on what the access rules allow; for every other caller, and
// until the gate is armed, they are libcups's own.
#pragma once

#include <pappl/pappl.h>
#include <sys/types.h>

#include "access_rules.h"

namespace mtxapp {

struct GateSettings {
    AccessPolicy policy;
    gid_t adminGroup = static_cast<gid_t>(-1);  // admin-group=NAME: may use the sub-command socket
};

// Arms the checks for `system`'s connections; also adds the page a refused web request
// is shown.
void armClientGate(pappl_system_t *system, const GateSettings &settings);

// Whether the request the calling thread serves may open the cash drawer (the local
// machine, the addresses configured, or anyone where configured). False on a thread that serves
// no request.
bool currentRequestMayPulseDrawer();

// Whether `uid` is root, the server's own user or a member of `group`.
bool userIsTrusted(uid_t uid, gid_t primaryGroup, gid_t group);

}  // namespace mtxapp
