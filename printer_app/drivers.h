// The printer's two drivers for PAPPL: the MTX-R410 with an 80 mm roll and with a 58 mm
// roll, and the callbacks that print, read the status and identify the printer.
#pragma once

#include <pappl/pappl.h>

namespace mtxapp {

inline constexpr const char *kDeviceId = "MFG:Vorn;MDL:MTX-R410;CMD:ESC/POS;";

// The drivers as PAPPL lists them (`drivers` sub-command, the web interface's "Add Printer").
pappl_pr_driver_t *driverList(int *count);

// Fills in a printer's driver data and attributes for the driver named.
bool setUpDriver(pappl_system_t *system, const char *driverName, const char *deviceUri, const char *deviceId,
                 pappl_pr_driver_data_t *data, ipp_t **attributes, void *context);

// The driver for a printer PAPPL finds (a USB printer that says it is an MTX-R410).
const char *driverForDevice(const char *deviceInfo, const char *deviceUri, const char *deviceId, void *context);

}  // namespace mtxapp
