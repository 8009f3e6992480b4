/*
 * Translates the installation's steps into Linux commands and answers the questions behind them.
 * The run lists are only built here, from the layout's folders and the tools found there;
 * installDriver and uninstallDriver execute them. An empty network host means USB, which adds the
 * udev port step and makes queueRuns search for the printer, while a host name goes straight into
 * a socket URI. What has to be asked of CUPS goes through the PrintSystem functions, so a test can
 * replace them.
 */
#include "linux/linux_driver_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include <cups/cups.h>

#include "installation.h"
#include "linux/usb_printer_search.h"

namespace varaset {

namespace {

constexpr const char *kModel = "MTX-R410";

// stat follows symbolic links, so a link to a regular file counts, while a folder or a dangling
// link does not.
bool isRegularFile(const std::string &path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The regular file test is needed because folders usually carry the execute permission too.
bool isExecutableFile(const std::string &path) { return isRegularFile(path) && ::access(path.c_str(), X_OK) == 0; }

// One device of the CUPS answer, filled in attribute by attribute while the answer is read.
struct ListedDevice {
    std::string uri;
    bool namesTheModel = false;
};

// The devices that CUPS's usb backend lists, and whether their IEEE 1284 id or
// description names the model.
std::vector<ListedDevice> cupsUsbDevices() {
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_DEVICES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "include-schemes", nullptr, "usb");
    // The backends list the attached printers within a few seconds.
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "timeout", 10);
    // cupsDoRequest frees the request itself, so only the answer is deleted below. Without an
    // answer the loop finds no attribute and the list stays empty.
    ipp_t *answer = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::vector<ListedDevice> devices;
    ListedDevice device;
    // Stores the device collected so far and starts a blank one. Without a URI nothing is stored,
    // so the answer's leading attributes, which describe no device, add no entry.
    auto endDevice = [&] {
        if (!device.uri.empty()) devices.push_back(device);
        device = {};
    };
    for (ipp_attribute_t *attribute = ippFirstAttribute(answer); attribute != nullptr;
         attribute = ippNextAttribute(answer)) {
        const char *name = ippGetName(attribute);
        // An attribute without a name is the separator between two groups, and so between two
        // devices.
        if (name == nullptr) {
            endDevice();
            continue;
        }
        // Attributes that hold no text, such as integers, give null here and are passed over.
        const char *value = ippGetString(attribute, 0, nullptr);
        if (value == nullptr) continue;
        if (std::strcmp(name, "device-uri") == 0) device.uri = value;
        if (std::strcmp(name, "device-id") == 0 || std::strcmp(name, "device-info") == 0 ||
            std::strcmp(name, "device-make-and-model") == 0) {
            // One match among the three attributes is enough, and a later one without the model's
            // name does not take it back. The comparison is case-sensitive.
            device.namesTheModel = device.namesTheModel || std::strstr(value, kModel) != nullptr;
        }
    }
    // No separator follows the last device, so it has to be stored here.
    endDevice();
    ippDelete(answer);
    return devices;
}

// A URI's query value `name`, or empty.
std::string queryValue(const std::string &uri, const std::string &name) {
    const std::size_t query = uri.find('?');
    if (query == std::string::npos) return {};
    std::size_t at = query + 1;
    while (at < uri.size()) {
        const std::size_t end = std::min(uri.find_first_of("&+", at), uri.size());
        const std::string pair = uri.substr(at, end - at);
        // Matches at the start of the pair only, so "myserial=12" is not taken for "serial".
        if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

// The MTX-R410 on USB, found by its USB ids: a virtual COM port gets the serial backend on
// its port; a USB printer is the usb backend's device with its serial number, or else the
// one whose 1284 id names the model (another id string names the printer otherwise).
std::string findUsbPrinterWithCups(const std::string &usbDevicesFolder) {
    const std::vector<UsbPrinter> attached = attachedUsbPrinters(usbDevicesFolder);
    // Virtual COM ports come first because sysfs alone identifies them, without the wait for
    // CUPS's device list. One whose serial port is unknown is passed over.
    for (const UsbPrinter &printer : attached) {
        if (printer.kind == UsbPrinter::Kind::VirtualComPort && !printer.serialPort.empty()) {
            return serialUri(printer.serialPort);
        }
    }
    std::vector<ListedDevice> listed = cupsUsbDevices();
    // An empty answer is asked for once more: the scheduler's device helper now and then
    // answers before its backends have reported, and a printer that is there should not
    // send the user back to the cable.
    if (listed.empty()) listed = cupsUsbDevices();
    for (const UsbPrinter &printer : attached) {
        // A printer without a serial number must be skipped: queryValue also returns empty for a
        // URI that has no serial, and the two would match.
        if (printer.kind != UsbPrinter::Kind::Printer || printer.serialNumber.empty()) continue;
        for (const ListedDevice &device : listed) {
            if (queryValue(device.uri, "serial") == printer.serialNumber) return device.uri;
        }
    }
    // Reached only when no serial number matched; the first listed device that names the model
    // wins.
    for (const ListedDevice &device : listed) {
        if (device.namesTheModel) return device.uri;
    }
    return {};
}

bool cupsSchedulerRunning() {
    // Being able to connect is the whole test, and no request is sent. The attempt gives up after
    // 5000 ms.
    http_t *connection = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (connection == nullptr) return false;
    httpClose(connection);
    return true;
}

bool cupsHasQueue(const std::string &name) {
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    // The count is 0 when no queue was found, so nothing is freed then. Afterwards the pointer is
    // only compared with null, not followed.
    cupsFreeDests(dest == nullptr ? 0 : 1, dest);
    return dest != nullptr;
}

bool cupsHasDefaultPrinter() {
    ipp_t *answer = cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    ippDelete(answer);
    // The status belongs to the last CUPS call, not to the deleted answer. Codes up to this one
    // mean success; any other, a failed request included, counts as having no default printer.
    return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

}  // namespace

PrintSystem cupsPrintSystem(const std::string &usbDevicesFolder) {
    // The order has to follow the fields of PrintSystem. hasDefaultPrinter and schedulerRunning
    // have the same type, so swapping them would still compile.
    return {[usbDevicesFolder] { return findUsbPrinterWithCups(usbDevicesFolder); }, &cupsHasDefaultPrinter,
            &cupsSchedulerRunning, &cupsHasQueue};
}

LinuxDriverPlatform::LinuxDriverPlatform(LinuxLayout layout, Connection connection, PrintSystem printSystem)
    : layout_(std::move(layout)), connection_(std::move(connection)), printSystem_(std::move(printSystem)) {}

bool LinuxDriverPlatform::isFile(const std::string &path) const { return isRegularFile(path); }

bool LinuxDriverPlatform::isProgram(const std::string &path) const { return isExecutableFile(path); }

// Searches the layout's folders in their order and not PATH; the first executable file wins. When
// there is none, the path is empty but the name is kept, so that installDriver can say which tool
// is missing.
SystemTool LinuxDriverPlatform::tool(const std::string &name) const {
    for (const std::string &folder : layout_.toolFolders) {
        const std::string path = folder + "/" + name;
        if (isExecutableFile(path)) return {path, name};
    }
    return {"", name};
}

std::string LinuxDriverPlatform::packageFile(const char *name) const { return layout_.driverFolder + "/" + name; }

std::vector<std::string> LinuxDriverPlatform::driverFiles() const {
    return {packageFile(kPpdName), packageFile(kFilterName), packageFile(kJpegFilterName)};
}

SystemTool LinuxDriverPlatform::driverTool() const { return tool("install"); }

std::vector<SystemTool> LinuxDriverPlatform::portTools() const {
    if (!usb()) return {};
    return {tool("udevadm")};
}

std::vector<std::string> LinuxDriverPlatform::portFiles() const {
    if (!usb()) return {};
    return {packageFile(kUdevRuleName)};
}

std::string LinuxDriverPlatform::portName() const { return usb() ? "USB" : networkUri(connection_.networkHost); }

std::vector<ToolRun> LinuxDriverPlatform::portRuns() const {
    if (!usb()) return {};
    const std::string udevadm = tool("udevadm").path;
    // The order matters: the rule is copied, udev reads it, and only then is the add event
    // replayed, which would otherwise run under the old rules. "57[24]0" is a pattern that matches
    // the product ids 5720 and 5740.
    return {
        {tool("install").path,
         {"-D", "-m", "0644", packageFile(kUdevRuleName), layout_.udevRulesFolder + "/" + kUdevRuleName}},
        {udevadm, {"control", "--reload"}},
        // A printer already attached gets its new rights now, not at the next plug-in.
        {udevadm,
         {"trigger", "--action=add", "--subsystem-match=usb", "--attr-match=idVendor=0483",
          "--attr-match=idProduct=57[24]0"}},
    };
}

std::vector<ToolRun> LinuxDriverPlatform::driverRuns() const {
    const std::string install = driverTool().path;
    // The filters get 0755 because CUPS starts them as programs; the PPD is only read, so 0644
    // will do. -D creates the target folder when it is missing.
    return {
        {install, {"-D", "-m", "0755", packageFile(kFilterName), layout_.cupsFilterFolder + "/" + kFilterName}},
        {install,
         {"-D", "-m", "0755", packageFile(kJpegFilterName), layout_.cupsFilterFolder + "/" + kJpegFilterName}},
        {install, {"-D", "-m", "0644", packageFile(kPpdName), layout_.ppdFolder + "/" + kPpdName}},
    };
}

std::vector<ToolRun> LinuxDriverPlatform::queueRuns() const {
    std::string uri;
    if (usb()) {
        // The search runs while the list is being built, so a missing printer raises the error
        // before lpadmin is started.
        uri = printSystem_.findUsbPrinter();
        if (uri.empty()) {
            throw InstallError("Impressora MTX-R410 não encontrada na USB. Conecte o cabo USB, ligue a impressora e "
                               "tente de novo.");
        }
    } else {
        uri = networkUri(connection_.networkHost);
    }
    const std::string lpadmin = lpadminPath();
    // -E has to stay behind -p: there it enables the queue and lets it accept jobs, while in front
    // it would ask for an encrypted connection.
    std::vector<std::string> arguments{"-p", kQueueName, "-E", "-v", uri, "-P", layout_.ppdFolder + "/" + kPpdName,
                                       "-D", kQueueDescription, "-o", "printer-is-shared=false"};
    for (const char *option : kQueueDefaults) arguments.insert(arguments.end(), {"-o", option});
    std::vector<ToolRun> runs{{lpadmin, arguments}};
    // Asked before the new queue exists, so the answer concerns the system as it was. The -d run
    // comes second because lpadmin can only make an existing queue the default.
    if (!printSystem_.hasDefaultPrinter()) runs.push_back({lpadmin, {"-d", kQueueName}});
    return runs;
}

// lpadmin is not checked beforehand: a missing one fails to start, and that error is what
// the user sees.
std::string LinuxDriverPlatform::lpadminPath() const {
    const SystemTool found = tool("lpadmin");
    // Falls back to the first folder, "/usr/sbin/lpadmin" by default, so toolFolders must not be
    // empty.
    return found.path.empty() ? layout_.toolFolders.front() + "/lpadmin" : found.path;
}

std::string LinuxDriverPlatform::printServiceProblem() const {
    if (printSystem_.schedulerRunning()) return {};
    return "O CUPS não está em execução: inicie-o com \"systemctl start cups\" (ou \"service cups start\") e "
           "tente de novo.";
}

// These paths have to stay equal to the targets in portRuns and driverRuns, or the removal would
// miss a file. The udev rule is listed for a network printer too, as the removal skips files that
// do not exist.
std::vector<std::string> LinuxDriverPlatform::installedFiles() const {
    return {layout_.cupsFilterFolder + "/" + kFilterName, layout_.cupsFilterFolder + "/" + kJpegFilterName,
            layout_.ppdFolder + "/" + kPpdName, layout_.udevRulesFolder + "/" + kUdevRuleName};
}

std::vector<ToolRun> LinuxDriverPlatform::queueRemovalRuns() const {
    // uninstallDriver takes the empty list to mean that there was no queue, and then reports none
    // as removed.
    if (!printSystem_.hasQueue(kQueueName)) return {};
    return {{lpadminPath(), {"-x", kQueueName}}};
}

std::vector<ToolRun> LinuxDriverPlatform::udevReloadRuns() const {
    const std::string udevadm = tool("udevadm").path;
    // The installation on USB insists on udevadm; the removal goes on without it and leaves out
    // the reload.
    if (udevadm.empty()) return {};
    return {{udevadm, {"control", "--reload"}}};
}

// CUPS's socket backend asks the printer over SNMP first unless told not to, which keeps
// every job waiting for seconds; the printer answers no SNMP.
std::string LinuxDriverPlatform::networkUri(const std::string &host) {
    return "socket://" + host + ":9100/?snmp=false";
}

bool LinuxDriverPlatform::isHostName(const std::string &host) {
    // 253 characters is the longest a DNS name can be in text form.
    if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.') return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        // "printer-1.local" passes, while "printer:9100" and "a/b" fail on the colon and the
        // slash. The cast is needed because isalnum is undefined for negative values, which bytes
        // outside ASCII have where char is signed.
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
    });
}

}  // namespace varaset
