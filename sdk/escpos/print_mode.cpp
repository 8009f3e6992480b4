/*
 * Hands callers one shared, mutable layout record.
 */
#include "escpos/print_mode.h"

namespace ostrel::escpos {

PrintMode &printMode() {
    // Built with the defaults on the first call, then kept.
    static PrintMode mode;
    return mode;
}

}  // namespace ostrel::escpos
