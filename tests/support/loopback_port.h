// Ports on 127.0.0.1 for servers a test starts (cupsd, the printer application).
#pragma once

namespace ostrel::test {

// A port that nothing listens on right now, or -1.
int freeLoopbackPort();

// Whether something accepts connections on the port yet.
bool loopbackAccepts(int port);

}  // namespace ostrel::test
