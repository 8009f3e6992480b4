// The control interface: one command per line, one reply line each, to change the
// simulated state while the printer runs.
//
//   status                          the simulated state
//   drawer open|close               the drawer sensor
//   cover open|close
//   paper ok|near-end|out
//   cutter-error on|off
//   recoverable-error on|off
//   unrecoverable-error on|off
//   settings                        the stored settings
//   flush                           end the receipt in progress now
//   quit                            stop the printer
//   help
#pragma once

#include <string>
#include <string_view>

#include "virtual_printer/virtual_printer.h"

namespace vp {

struct ControlReply {
    std::string text;  // "ok ..." or "error: ..."
    bool flush = false;
    bool quit = false;
};

ControlReply runControlCommand(VirtualPrinter &printer, std::string_view line);

std::string describeStatus(const SimulatedStatus &status);

}  // namespace vp
