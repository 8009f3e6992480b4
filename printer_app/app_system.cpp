#include "app_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drivers.h"
#include "printing.h"

namespace mtxapp {

namespace {

constexpr const char *kProgram = "mtx-r410-printer-app";
constexpr int kDefaultPort = 8000;

std::string option(const char *name, int numOptions, cups_option_t *options, const std::string &fallback) {
    const char *value = cupsGetOption(name, numOptions, options);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// The folders of a server run as root (the system service) or by a user.
std::string stateFolder() {
    if (::geteuid() == 0) return std::string("/var/lib/") + kProgram;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        return std::string(config) + "/" + kProgram;
    }
    if (const char *home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::string(home) + "/.config/" + kProgram;
    }
    return {};
}

std::string spoolFolder() {
    if (::geteuid() == 0) return std::string("/var/spool/") + kProgram;
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/" + kProgram + "-" +
           std::to_string(::geteuid());
}

// A folder of the program's own, with any missing parents (a user's ~/.config): made
// private when it is new; one that exists is used as it is (the package makes the
// system's, a user makes their own).
bool makeFolder(const std::string &path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) break;
    }
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "%s: Cannot make %s: %s\n", kProgram, path.c_str(), std::strerror(errno));
    return false;
}

pappl_loglevel_t logLevel(const std::string &name) {
    if (name == "debug") return PAPPL_LOGLEVEL_DEBUG;
    if (name == "warn") return PAPPL_LOGLEVEL_WARN;
    if (name == "error") return PAPPL_LOGLEVEL_ERROR;
    return PAPPL_LOGLEVEL_INFO;
}

// The state file named when the system saves itself: kept for as long as the program runs.
std::string gStateFile;

bool saveState(pappl_system_t *system, void *) { return papplSystemSaveState(system, gStateFile.c_str()); }

}  // namespace

pappl_system_t *createSystem(int numOptions, cups_option_t *options, void *) {
    const std::string portText = option("server-port", numOptions, options, std::to_string(kDefaultPort));
    char *end = nullptr;
    const long port = std::strtol(portText.c_str(), &end, 10);
    if (end == portText.c_str() || *end != '\0' || port < 1 || port > 65535) {
        std::fprintf(stderr, "%s: Bad server-port value \"%s\"\n", kProgram, portText.c_str());
        return nullptr;
    }
    std::string folder = stateFolder();
    gStateFile = option("state-file", numOptions, options, folder.empty() ? "" : folder + "/" + kProgram + ".state");
    if (gStateFile.empty()) {
        std::fprintf(stderr, "%s: No place for the state file: set HOME or -o state-file=PATH\n", kProgram);
        return nullptr;
    }
    if (cupsGetOption("state-file", numOptions, options) == nullptr && !makeFolder(folder)) return nullptr;
    const std::string spool = option("spool-directory", numOptions, options, spoolFolder());
    if (!makeFolder(spool)) return nullptr;
    const std::string logFile = option("log-file", numOptions, options, "-");
    const std::string listen = option("listen-hostname", numOptions, options, "");
    const bool tls = option("tls", numOptions, options, "on") != "off";

    pappl_soptions_t systemOptions = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE |
                                     PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_WEB_SECURITY;
    if (!tls) systemOptions |= PAPPL_SOPTIONS_NO_TLS;
    // Shops add the printer from a till or a tablet, not only on the machine itself.
    if (option("remote-admin", numOptions, options, "on") != "off") systemOptions |= PAPPL_SOPTIONS_WEB_REMOTE;
    pappl_system_t *system = papplSystemCreate(systemOptions, "MTX-R410 Printer Application", static_cast<int>(port),
                                               "_print,_universal", spool.c_str(), logFile.c_str(),
                                               logLevel(option("log-level", numOptions, options, "info")), nullptr,
                                               false);
    if (system == nullptr) return nullptr;
    if (!papplSystemAddListeners(system, listen.empty() ? nullptr : listen.c_str())) {
        std::fprintf(stderr, "%s: Cannot listen on port %ld\n", kProgram, port);
        papplSystemDelete(system);
        return nullptr;
    }
    // The name goes into the printers' URIs. Run as root, PAPPL would also make it the
    // machine's own name (sethostname and /etc/hostname), so a root server's URIs carry
    // the machine's name.
    if (!listen.empty() && geteuid() != 0) papplSystemSetHostName(system, listen.c_str());
    int count = 0;
    pappl_pr_driver_t *drivers = driverList(&count);
    papplSystemSetPrinterDrivers(system, count, drivers, driverForDevice, nullptr, setUpDriver, nullptr);
    addDocumentFilters(system);
    papplSystemSetFooterHTML(system, "MTX-R410 receipt printer");
    if (!papplSystemLoadState(system, gStateFile.c_str())) {
        papplSystemSetDNSSDName(system, "MTX-R410 Printer Application");
    }
    papplSystemSetSaveCallback(system, saveState, nullptr);
    return system;
}

void printUsage(void *) {
    std::printf("Usage: %s SUB-COMMAND [OPTIONS] [FILENAME]\n", kProgram);
    std::printf("       %s [OPTIONS] [FILENAME]\n", kProgram);
    std::printf("       %s [OPTIONS] -\n", kProgram);
    std::printf("\n"
                "Sub-commands:\n"
                "  add PRINTER      Add a printer.\n"
                "  autoadd          Add the printers that are found.\n"
                "  cancel           Cancel one or more jobs.\n"
                "  default          Set the default printer.\n"
                "  delete           Delete a printer.\n"
                "  devices          List the printers that are found.\n"
                "  drivers          List the drivers.\n"
                "  jobs             List the jobs.\n"
                "  modify           Change a printer.\n"
                "  options          List the options of a printer.\n"
                "  pause            Pause a printer.\n"
                "  printers         List the printers.\n"
                "  resume           Resume a printer.\n"
                "  server           Run the server.\n"
                "  shutdown         Stop a running server.\n"
                "  status           Show the state of the server.\n"
                "  submit           Submit a file to print.\n"
                "\n"
                "Options:\n"
                "  --help           Show this help.\n"
                "  --version        Show the version.\n"
                "  -a               Cancel all jobs (cancel).\n"
                "  -d PRINTER       The printer.\n"
                "  -j JOB-ID        The job (cancel).\n"
                "  -m DRIVER-NAME   The driver (add, modify).\n"
                "  -n COPIES        The copies (submit).\n"
                "  -o NAME=VALUE    An option (server, submit, add, modify).\n"
                "  -u URI           The server's URI.\n"
                "  -v DEVICE-URI    The device: usb://..., socket://HOST[:PORT] (add, modify).\n"
                "\n"
                "Server options (-o):\n"
                "  server-port=N          the IPP and web port (default %d)\n"
                "  listen-hostname=HOST   listen on this address only (default all)\n"
                "  state-file=PATH        where the printers and settings are kept\n"
                "  spool-directory=PATH   where the jobs wait\n"
                "  log-file=PATH          the log (default standard error; syslog for the system log)\n"
                "  log-level=LEVEL        debug, info, warn or error (default info)\n"
                "  tls=off                serve no IPPS/HTTPS\n"
                "  remote-admin=off       the web interface's settings only from this machine\n",
                kDefaultPort);
}

}  // namespace mtxapp
