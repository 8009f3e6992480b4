// The device that a COM port number stands for on this system (private to the binding).
#pragma once

#include <string>

namespace ostrel::binding {

// COM1 is the first serial port: "/dev/ttyS0" on Linux, "COM1" itself on Windows.
std::string comPortDevice(int number);

}  // namespace ostrel::binding
