// The installation on Linux with CUPS:
// - port: for a printer on USB, the udev rule that lets the seat's user and the lp group
//   open it is installed and udev reloads its rules and applies them to the printer's two
//   product ids (a network printer needs no port);
// - driver: the filters (raster, and the JPEG pre-filter) go to CUPS's filter folder and
//   the PPD to the PPD folder;
// - queue: lpadmin adds the queue with the PPD and the printer's device URI, and makes it
//   the default printer when the system has none.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/driver_platform.h"

namespace varaset {

// Where things are; the defaults are the system's places, tests and staged installs
// point them elsewhere.
struct LinuxLayout {
    std::string driverFolder;  // the "Driver" folder beside the program
    std::vector<std::string> toolFolders{"/usr/sbin", "/usr/bin", "/sbin", "/bin"};
    std::string udevRulesFolder = "/etc/udev/rules.d";
    std::string cupsFilterFolder = "/usr/lib/cups/filter";
    std::string ppdFolder = "/usr/share/ppd/mtx";
};

// How the queue reaches the printer: on USB (the first MTX-R410 on the bus: CUPS's usb
// backend for a USB printer, the serial backend for a virtual COM port) or at a network
// address (TCP port 9100).
struct Connection {
    std::string networkHost;  // empty for USB
};

// Questions to the print system, answered by CUPS unless a test answers them.
struct PrintSystem {
    // The device URI of the MTX-R410 on USB, or empty when none is attached.
    std::function<std::string()> findUsbPrinter;
    // Whether the print system already has a default printer.
    std::function<bool()> hasDefaultPrinter;
    // Whether the scheduler answers at all: without it no queue can be added or removed.
    std::function<bool()> schedulerRunning;
    // Whether the print system has the queue of that name.
    std::function<bool(const std::string &)> hasQueue;
};
// The printer on USB is looked for among the devices of `usbDevicesFolder` (sysfs).
PrintSystem cupsPrintSystem(const std::string &usbDevicesFolder = "/sys/bus/usb/devices");

class LinuxDriverPlatform final : public DriverPlatform {
public:
    static constexpr const char *kQueueName = "Vorn_Printer_MTX-R410";
    static constexpr const char *kQueueDescription = "Vorn Printer MTX-R410";
    static constexpr const char *kPpdName = "mtx-r410.ppd";
    static constexpr const char *kFilterName = "rastertomtxr410";
    static constexpr const char *kJpegFilterName = "mtxr410-jpegtojfif";
    static constexpr const char *kUdevRuleName = "70-mtx-r410.rules";
    // The queue's job defaults: plain text at 17 characters an inch and 8 lines, 48
    // columns of the 72 mm line; pictures upright, at their own size when they fit the
    // width and made to fit it when they do not.
    static constexpr const char *kQueueDefaults[] = {"cpi-default=17", "lpi-default=8",
                                                     "orientation-requested-default=3", "print-scaling-default=auto"};

    LinuxDriverPlatform(LinuxLayout layout, Connection connection, PrintSystem printSystem = cupsPrintSystem());

    std::string systemName() const override { return "Linux"; }
    bool isFile(const std::string &path) const override;
    bool isProgram(const std::string &path) const override;
    std::vector<std::string> driverFiles() const override;
    SystemTool driverTool() const override;
    std::vector<SystemTool> portTools() const override;
    std::vector<std::string> portFiles() const override;
    std::string portName() const override;
    std::vector<ToolRun> portRuns() const override;
    std::vector<ToolRun> driverRuns() const override;
    std::vector<ToolRun> queueRuns() const override;
    std::string printServiceProblem() const override;

    // What the installation may have put in place, for the removal: the files (filters,
    // PPD, udev rule), the queue's removal when the print system has the queue, and
    // udev's reload once its rule is gone.
    std::vector<std::string> installedFiles() const;
    std::vector<ToolRun> queueRemovalRuns() const;
    std::vector<ToolRun> udevReloadRuns() const;

    // socket://HOST:9100/?snmp=false for a network printer.
    static std::string networkUri(const std::string &host);
    // Whether `host` can be a host name or an IPv4 address: nothing in it may change the
    // meaning of the device URI it goes into.
    static bool isHostName(const std::string &host);

private:
    SystemTool tool(const std::string &name) const;
    std::string lpadminPath() const;
    std::string packageFile(const char *name) const;
    bool usb() const { return connection_.networkHost.empty(); }

    LinuxLayout layout_;
    Connection connection_;
    PrintSystem printSystem_;
};

}  // namespace varaset
