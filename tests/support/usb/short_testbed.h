// umockdev test beds in a short folder. A test bed answers a device's ioctls on a Unix
// socket beneath its root folder, and a socket name holds at most 107 bytes: beneath a
// build tree in a deep clone the name no longer fits and the first USB request fails.
// Every test bed of a process goes into one folder of its private /tmp instead, whatever
// TMPDIR the test was started with.
#pragma once

#include <umockdev.h>

namespace ostrel::test {

// A new test bed (its owner unrefs it); throws std::runtime_error when its folder cannot
// be made short enough for the sockets of /dev/bus/usb/BBB/DDD.
UMockdevTestbed *newShortTestbed();

}  // namespace ostrel::test
