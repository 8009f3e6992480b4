/*
 * Tells whether a device path exists, without opening the device.
 */
#include "serial_port_presence.h"

#include <sys/stat.h>

namespace configurator {

bool serialPortPresent(const std::string &device) {
    struct stat st{};
    return stat(device.c_str(), &st) == 0;
}

}  // namespace configurator
