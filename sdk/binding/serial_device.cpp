#include "binding/serial_device.h"

namespace ostrel::binding {

// Windows numbers its serial ports from COM1; Linux numbers the same ports from ttyS0.
std::string comPortDevice(int number) { return "/dev/ttyS" + std::to_string(number - 1); }

}  // namespace ostrel::binding
