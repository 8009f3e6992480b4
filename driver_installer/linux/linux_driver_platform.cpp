#include "linux/linux_driver_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include <cups/cups.h>

#include "installation.h"

namespace varaset {

namespace {

constexpr const char *kModel = "MTX-R410";

bool isProgram(const std::string &path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The first device that CUPS's usb backend lists whose IEEE 1284 id or description names
// the model.
std::string findUsbPrinterWithCups() {
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_DEVICES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "include-schemes", nullptr, "usb");
    // The backends list the attached printers within a few seconds.
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "timeout", 10);
    ipp_t *answer = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::string uri;
    std::string deviceUri;
    bool matches = false;
    for (ipp_attribute_t *attribute = ippFirstAttribute(answer); attribute != nullptr && uri.empty();
         attribute = ippNextAttribute(answer)) {
        const char *name = ippGetName(attribute);
        if (name == nullptr) {
            if (matches && !deviceUri.empty()) uri = deviceUri;
            deviceUri.clear();
            matches = false;
            continue;
        }
        const char *value = ippGetString(attribute, 0, nullptr);
        if (value == nullptr) continue;
        if (std::strcmp(name, "device-uri") == 0) deviceUri = value;
        if (std::strcmp(name, "device-id") == 0 || std::strcmp(name, "device-info") == 0 ||
            std::strcmp(name, "device-make-and-model") == 0) {
            matches = matches || std::strstr(value, kModel) != nullptr;
        }
    }
    if (uri.empty() && matches) uri = deviceUri;
    ippDelete(answer);
    return uri;
}

bool cupsHasDefaultPrinter() {
    ipp_t *answer = cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    ippDelete(answer);
    return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

}  // namespace

PrintSystem cupsPrintSystem() { return {&findUsbPrinterWithCups, &cupsHasDefaultPrinter}; }

LinuxDriverPlatform::LinuxDriverPlatform(LinuxLayout layout, Connection connection, PrintSystem printSystem)
    : layout_(std::move(layout)), connection_(std::move(connection)), printSystem_(std::move(printSystem)) {}

SystemTool LinuxDriverPlatform::tool(const std::string &name) const {
    for (const std::string &folder : layout_.toolFolders) {
        const std::string path = folder + "/" + name;
        if (isProgram(path)) return {path, name};
    }
    return {"", name};
}

std::string LinuxDriverPlatform::packageFile(const char *name) const { return layout_.driverFolder + "/" + name; }

std::vector<std::string> LinuxDriverPlatform::driverFiles() const {
    return {packageFile(kPpdName), packageFile(kFilterName)};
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
    return {
        {tool("install").path,
         {"-D", "-m", "0644", packageFile(kUdevRuleName), layout_.udevRulesFolder + "/" + kUdevRuleName}},
        {udevadm, {"control", "--reload"}},
        // A printer already attached gets its new rights now, not at the next plug-in.
        {udevadm, {"trigger", "--action=add", "--subsystem-match=usb", "--attr-match=idVendor=0483"}},
    };
}

std::vector<ToolRun> LinuxDriverPlatform::driverRuns() const {
    const std::string install = driverTool().path;
    return {
        {install, {"-D", "-m", "0755", packageFile(kFilterName), layout_.cupsFilterFolder + "/" + kFilterName}},
        {install, {"-D", "-m", "0644", packageFile(kPpdName), layout_.ppdFolder + "/" + kPpdName}},
    };
}

std::vector<ToolRun> LinuxDriverPlatform::queueRuns() const {
    std::string uri;
    if (usb()) {
        uri = printSystem_.findUsbPrinter();
        if (uri.empty()) {
            throw InstallError("Impressora MTX-R410 não encontrada na USB. Conecte o cabo USB, ligue a impressora e "
                               "tente de novo.");
        }
    } else {
        uri = networkUri(connection_.networkHost);
    }
    // lpadmin is not checked beforehand: a missing one fails to start, and that error is
    // what the user sees.
    const SystemTool found = tool("lpadmin");
    const std::string lpadmin = found.path.empty() ? layout_.toolFolders.front() + "/lpadmin" : found.path;
    std::vector<std::string> arguments{"-p", kQueueName, "-E", "-v", uri, "-P", layout_.ppdFolder + "/" + kPpdName,
                                       "-D", kQueueDescription, "-o", "printer-is-shared=false"};
    for (const char *option : kQueueDefaults) arguments.insert(arguments.end(), {"-o", option});
    std::vector<ToolRun> runs{{lpadmin, arguments}};
    if (!printSystem_.hasDefaultPrinter()) runs.push_back({lpadmin, {"-d", kQueueName}});
    return runs;
}

// CUPS's socket backend asks the printer over SNMP first unless told not to, which keeps
// every job waiting for seconds; the printer answers no SNMP.
std::string LinuxDriverPlatform::networkUri(const std::string &host) {
    return "socket://" + host + ":9100/?snmp=false";
}

bool LinuxDriverPlatform::isHostName(const std::string &host) {
    if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.') return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
    });
}

}  // namespace varaset
