// What the serial and USB transports share: the port lock and the block size of a write.
#pragma once

#include "ostrel.h"

namespace ostrel {

// Bytes per write call (serial) or bulk transfer (USB), and the USB read block.
inline constexpr int kBlockSize = 1024;

// A write of len bytes goes out as `full` blocks of kBlockSize, then one of `rest` bytes.
struct WriteBlocks {
    int full;
    int rest;
};

inline WriteBlocks splitIntoBlocks(int len) { return {len / kBlockSize, len % kBlockSize}; }

// Holds the port lock gPUsb_mutex for one open, read or write, so that one transfer on
// the line ends before the next begins.
class PortLock {
public:
    PortLock() { pthread_mutex_lock(&gPUsb_mutex); }
    ~PortLock() { pthread_mutex_unlock(&gPUsb_mutex); }
    PortLock(const PortLock &) = delete;
    PortLock &operator=(const PortLock &) = delete;
};

}  // namespace ostrel
