// How the configurator's monitor sees the printer: present or not, the port to open it on
// and the status text that names that port. The MTX-R410 on USB is found by its ids;
// a printer named on the command line (network or serial) is present while it answers.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "printer_option.h"
#include "tool_binding.h"

namespace configurator {

struct Sighting {
    bool present = false;
    ostrel::binding::PrinterChoice port;
    std::string status;  // "MTX-R410 Conectada ..."
};

class PrinterPresence {
public:
    virtual ~PrinterPresence() = default;
    // `held` is the handle the monitor opened the printer with while it counts the
    // printer connected, nothing otherwise.
    virtual Sighting look(std::optional<ostrel::binding::PrinterHandle> held) = 0;
};

// USB detection: 5720 opens as "KX-USB1" (1002), 5740 as its serial port at 9600,N,8,1
// (1000), or as "KX-USB1" when its port cannot be found.
std::unique_ptr<PrinterPresence> usbPresence();

// The printer the --printer option names: USB detection for usb; for a network printer,
// while the monitor holds a session, present exactly while that session has a connection
// (connecting it again once when it has none), and without one, while a connection to
// the printer succeeds; for a serial line, while the system has its port.
std::unique_ptr<PrinterPresence> presenceOf(const ostrel::binding::PrinterChoice &printer);

}  // namespace configurator
