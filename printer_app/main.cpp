// mtx-r410-printer-app: the MTX-R410 as an IPP Everywhere printer. Any computer, tablet or
// phone that prints to IPP Everywhere printers prints to it with no driver installed.
#include <pappl/pappl.h>

#include "app_system.h"
#include "drivers.h"

#ifndef MTX_APP_VERSION
#define MTX_APP_VERSION "0"
#endif

int main(int argc, char *argv[]) {
    int count = 0;
    pappl_pr_driver_t *drivers = mtxapp::driverList(&count);
    return papplMainloop(argc, argv, MTX_APP_VERSION, nullptr, count, drivers, mtxapp::driverForDevice,
                         mtxapp::setUpDriver, nullptr, nullptr, mtxapp::createSystem, mtxapp::printUsage, nullptr);
}
