#include "binding/serial_device.h"

namespace ostrel::binding {

// The SDK's serial transport opens COMn through the device namespace itself.
std::string comPortDevice(int number) { return "COM" + std::to_string(number); }

}  // namespace ostrel::binding
