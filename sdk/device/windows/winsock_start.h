// Winsock is started once per process, by the first network call that needs it (private
// to the SDK's Windows build).
#pragma once

namespace ostrel {

// True when Winsock 2.2 is started; later calls return the first answer.
bool startWinsock();

}  // namespace ostrel
