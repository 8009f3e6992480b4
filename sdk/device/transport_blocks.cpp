/*
 * Gives the shared block size a symbol with C linkage.
 */
#include "device/transport_blocks.h"

extern "C" {
OSTREL_API extern const int WRITEBYTEMAX = ostrel::kBlockSize;
}
