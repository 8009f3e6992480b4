// What the transports' frames share: the port lock, the blocks of a write, and the close of
// a transport that holds one descriptor (private to the SDK).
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

// The start of the transfer `name` (Kvex_serial_write, Kvex_usb_read, ...): logs
// "<name>() begin..."; false, with "<name>() pBufLen<0,pBufLen=<len>", for a negative len,
// which the transfer refuses with -1.
bool transferStarts(const char *name, int len);

// The start of a write in blocks: as transferStarts, and a len of 0 writes nothing (0)
// with "<name>() pBufLen=0". True when there are bytes to send; `result` is the call's
// result otherwise.
bool bytesToWrite(const char *name, int len, int &result);

// The blocks of len bytes, logged as "<name>() pBufLen=<len>,divInt=<full>,modInt=<rest>".
WriteBlocks blocksLogged(const char *name, int len);

// The close `name` of a transport whose descriptor `handle` (called `handleName` in its
// lines) is -1 when none is open: logs "<name>() begin..."; with none open logs
// "<name>() <handleName>==-1" and gives -1; otherwise closes it with `close`, sets it to
// -1, logs "<name>() finished." and gives 0.
int closeHeld(const char *name, const char *handleName, int &handle, void (*close)(int));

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
