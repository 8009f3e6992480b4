// Every test program starts in a mount namespace of its own with a private /tmp: the
// SDK's log has a fixed path there, and tests running in parallel must each see only the
// lines they caused. What the host's /tmp held stays reachable under its name.
#pragma once

namespace ostrel::test {

// False when the namespace cannot be made (needs root or user namespaces).
bool enterPrivateTmp();

}  // namespace ostrel::test
