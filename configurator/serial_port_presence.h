// Whether the system has a serial port now: on Linux its device node exists
// (linux/serial_port_presence.cpp), on Windows its COM name is defined
// (win32/serial_port_presence.cpp). Neither opens the port, which the printer's session
// may hold.
#pragma once

#include <string>

namespace configurator {

// `device` as the binding names it: "/dev/ttyS0" on Linux, "COM1" on Windows.
bool serialPortPresent(const std::string &device);

}  // namespace configurator
