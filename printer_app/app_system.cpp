#include "app_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "client_gate.h"
#include "drawer_rule.h"
#include "drivers.h"
#include "job_starts.h"
#include "printing.h"
#include "state_file.h"
#include "tls_credentials.h"

// PAPPL's own: the state of a job no thread processes (see requeueInterruptedJobs).
extern "C" void _papplJobSetState(pappl_job_t *job, ipp_jstate_t state);

namespace mtxapp {

namespace {

// Also names the state and spool folders and the default state file, so changing it makes the
// program look for its saved printers in a new place.
constexpr const char *kProgram = "mtx-r410-printer-app";
constexpr int kDefaultPort = 8000;

// An empty value counts as a missing one: `-o server-port=` gives the fallback "8000". The result
// is a copy and does not depend on the options array afterwards.
std::string option(const char *name, int numOptions, cups_option_t *options, const std::string &fallback) {
    const char *value = cupsGetOption(name, numOptions, options);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// The folders of a server run as root (the system service) or by a user.
std::string stateFolder() {
    // The effective user decides, here and in spoolFolder, so both folders belong to the same kind
    // of server.
    if (::geteuid() == 0) return std::string("/var/lib/") + kProgram;
    // Only an absolute path is taken, since a relative one would move with the working directory.
    // With HOME=/home/ana and no XDG_CONFIG_HOME the result is
    // /home/ana/.config/mtx-r410-printer-app.
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        return std::string(config) + "/" + kProgram;
    }
    if (const char *home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::string(home) + "/.config/" + kProgram;
    }
    // Empty means that no place was found; createSystem then needs a state-file option to go on.
    return {};
}

std::string spoolFolder() {
    if (::geteuid() == 0) return std::string("/var/spool/") + kProgram;
    const char *tmp = std::getenv("TMPDIR");
    // The user's number keeps the servers of several users apart in a shared folder: user 1000
    // gets /tmp/mtx-r410-printer-app-1000.
    return std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/" + kProgram + "-" +
           std::to_string(::geteuid());
}

// A folder of the program's own, with any missing parents (a user's ~/.config): made
// private when it is new; one that exists is used as it is (the package makes the
// system's, a user makes their own).
bool makeFolder(const std::string &path) {
    // The search starts at 1 to pass over the root's own slash. For /home/ana/.config/x it tries
    // /home, /home/ana and /home/ana/.config; the last part is left to the mkdir after the loop.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        // A parent that exists is the usual case. Any other error ends the walk, and the mkdir of
        // the full path then decides the result and supplies the error that is printed.
        if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) break;
    }
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "%s: Cannot make %s: %s\n", kProgram, path.c_str(), std::strerror(errno));
    return false;
}

// The spool of a user's server lives in a shared folder (/tmp): one that is not this
// user's own private folder, made by someone else first, is never used; the server makes
// a new private one beside it.
bool makePrivateSpool(std::string *path) {
    if (::mkdir(path->c_str(), 0700) == 0) return true;
    struct stat info {};
    if (errno == EEXIST && ::lstat(path->c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid() && (info.st_mode & 077) == 0) {
        return true;
    }
    std::string fresh = *path + "-XXXXXX";
    if (::mkdtemp(fresh.data()) == nullptr) {
        std::fprintf(stderr, "%s: Cannot make a spool folder beside %s: %s\n", kProgram, path->c_str(),
                     std::strerror(errno));
        return false;
    }
    std::fprintf(stderr, "%s: %s is not this user's private folder; spooling in %s\n", kProgram, path->c_str(),
                 fresh.c_str());
    *path = fresh;
    return true;
}

// A group named by an option, or none.
bool groupOption(const char *name, int numOptions, cups_option_t *options, gid_t *gid) {
    const char *value = cupsGetOption(name, numOptions, options);
    if (value == nullptr || *value == '\0') return true;
    const group *entry = ::getgrnam(value);
    if (entry == nullptr) {
        std::fprintf(stderr, "%s: Unknown group \"%s\" in %s\n", kProgram, value, name);
        return false;
    }
    *gid = entry->gr_gid;
    return true;
}

// Names are matched exactly; "info" and any unknown name both give the info level.
pappl_loglevel_t logLevel(const std::string &name) {
    if (name == "debug") return PAPPL_LOGLEVEL_DEBUG;
    if (name == "warn") return PAPPL_LOGLEVEL_WARN;
    if (name == "error") return PAPPL_LOGLEVEL_ERROR;
    return PAPPL_LOGLEVEL_INFO;
}

// The state file named when the system saves itself: kept for as long as the program runs.
std::string gStateFile;

bool saveState(pappl_system_t *system, void *) { return saveStateFile(system, gStateFile); }

AccessPolicy gPolicy;
gid_t gAdminGroup = static_cast<gid_t>(-1);

// The device a printer is made with is checked before its driver is set up: PAPPL takes
// it from the web page, IPP, the sub-commands and the state file alike.
bool setUpCheckedDriver(pappl_system_t *system, const char *driverName, const char *deviceUri, const char *deviceId,
                        pappl_pr_driver_data_t *data, ipp_t **attributes, void *context) {
    if (deviceUri == nullptr || !deviceUriAllowed(gPolicy, deviceUri)) {
        papplLog(system, PAPPL_LOGLEVEL_ERROR, "Refused the device \"%s\": file devices are not allowed",
                 deviceUri != nullptr ? deviceUri : "");
        return false;
    }
    return setUpDriver(system, driverName, deviceUri, deviceId, data, attributes, context);
}

// PAPPL makes the sub-command socket writable by everyone once the server starts: it is
// made the server user's own (and the administrators' group's, where one is set) before
// the first request is served. Its peers are checked besides (client_gate).
bool protectSubCommandSocket(pappl_system_t *system, void *) {
    DIR *fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) return false;
    while (const dirent *entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        sockaddr_un address{};
        socklen_t size = sizeof address;
        int listening = 0;
        socklen_t flagSize = sizeof listening;
        if (fd <= 2 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0 ||
            address.sun_family != AF_UNIX || address.sun_path[0] != '/' ||
            ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagSize) != 0 || listening == 0) {
            continue;
        }
        const int node = ::open(address.sun_path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        if (node < 0 || ::fstat(node, &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
            if (node >= 0) ::close(node);
            continue;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(node);
        const bool group = gAdminGroup != static_cast<gid_t>(-1);
        if ((group && ::fchownat(node, "", ::geteuid(), gAdminGroup, AT_EMPTY_PATH) != 0) ||
            ::chmod(self.c_str(), group ? 0660 : 0600) != 0) {
            papplLog(system, PAPPL_LOGLEVEL_ERROR, "Cannot protect the sub-command socket %s: %s", address.sun_path,
                     std::strerror(errno));
        }
        ::close(node);
    }
    ::closedir(fds);
    return false;
}

// A job the last run left processing (it was killed while the job printed or waited for
// paper) is pending again, so that it prints now: PAPPL 1.3.1 loads it as processing and
// never starts it. Its document stayed in the spool; one that is gone is refused with the
// reason as the job's message. Loading the state already starts jobs' threads, and a job
// one of them has just marked processing is not the last run's: it is left alone, or it
// would be pending again while it prints and stay pending once printed.
void requeueInterruptedJobs(pappl_system_t *system) {
    papplSystemIteratePrinters(
        system,
        [](pappl_printer_t *printer, void *) {
            papplPrinterIterateActiveJobs(
                printer,
                [](pappl_job_t *job, void *) {
                    if (papplJobGetState(job) != IPP_JSTATE_PROCESSING || jobThreadRuns(papplJobGetID(job))) return;
                    papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The server stopped while the job printed; it prints again");
                    _papplJobSetState(job, IPP_JSTATE_PENDING);
                },
                nullptr, 1, 0);
        },
        nullptr);
}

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
    std::string spool = option("spool-directory", numOptions, options, "");
    if (spool.empty()) {
        spool = spoolFolder();
        if (::geteuid() == 0 ? !makeFolder(spool) : !makePrivateSpool(&spool)) return nullptr;
    } else if (!makeFolder(spool)) {
        return nullptr;
    }
    const std::string logFile = option("log-file", numOptions, options, "-");
    const std::string listen = option("listen-hostname", numOptions, options, "");
    const bool tls = option("tls", numOptions, options, "on") != "off";
    const std::string authService = option("auth-service", numOptions, options, "");
    gPolicy.tls = tls;
    gPolicy.authService = !authService.empty();
    gPolicy.remoteAdmin = option("remote-admin", numOptions, options, "on") != "off";
    const std::string drawerFrom = option("drawer-pulse-from", numOptions, options, "local");
    gPolicy.drawerFromAnyone = drawerFrom == "anyone";
    if (drawerFrom != "local" && drawerFrom != "anyone" && !parseNetworks(drawerFrom, &gPolicy.drawerFrom)) {
        std::fprintf(stderr, "%s: Bad drawer-pulse-from value \"%s\": local, anyone, or addresses and networks\n",
                     kProgram, drawerFrom.c_str());
        return nullptr;
    }
    // For the tests' printers that print into files; never for a shop's.
    gPolicy.fileDevices = option("test-file-devices", numOptions, options, "off") == "on";
    GateSettings gateSettings;
    if (!groupOption("admin-group", numOptions, options, &gateSettings.adminGroup)) return nullptr;
    gAdminGroup = gateSettings.adminGroup;
    // PAPPL lets every account PAM signs in administer unless a group is named.
    if (gPolicy.authService && gAdminGroup == static_cast<gid_t>(-1)) {
        std::fprintf(stderr, "%s: auth-service=%s without admin-group=GROUP: administration stays on this machine\n",
                     kProgram, authService.c_str());
        gPolicy.authService = false;
    }
    gateSettings.policy = gPolicy;

    pappl_soptions_t systemOptions = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE |
                                     PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_WEB_SECURITY;
    if (!tls) systemOptions |= PAPPL_SOPTIONS_NO_TLS;
    if (tls) {
        const std::size_t slash = gStateFile.rfind('/');
        const std::string stateDir = slash == std::string::npos ? "." : gStateFile.substr(0, slash);
        if (!keepTlsCredentialsIn(stateDir + "/tls")) return nullptr;
    }
    // Administration from a till or a tablet needs PAM and TLS besides (client_gate).
    if (gPolicy.remoteAdmin) systemOptions |= PAPPL_SOPTIONS_WEB_REMOTE;
    pappl_system_t *system = papplSystemCreate(
        systemOptions, "MTX-R410 Printer Application", static_cast<int>(port), "_print,_universal", spool.c_str(),
        logFile.c_str(), logLevel(option("log-level", numOptions, options, "info")),
        gPolicy.authService ? authService.c_str() : nullptr, false);
    if (system == nullptr) return nullptr;
    // PAPPL rotates a log that reaches its size by taking the log's lock a second time:
    // standard error is never rotated.
    if (logFile == "-") papplSystemSetMaxLogSize(system, 0);
    if (const char *group = cupsGetOption("admin-group", numOptions, options)) papplSystemSetAdminGroup(system, group);
    armClientGate(system, gateSettings);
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
    papplSystemSetPrinterDrivers(system, count, drivers, driverForDevice, nullptr, setUpCheckedDriver, nullptr);
    addDocumentFilters(system);
    papplSystemSetEventCallback(system, noteJobEvent, nullptr);
    papplSystemAddTimerCallback(system, 0, 0, protectSubCommandSocket, nullptr);
    papplSystemSetFooterHTML(system, "MTX-R410 receipt printer");
    if (!papplSystemLoadState(system, gStateFile.c_str())) {
        papplSystemSetDNSSDName(system, "MTX-R410 Printer Application");
    }
    requeueInterruptedJobs(system);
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
                "  auth-service=NAME      the PAM service that signs administrators in from other\n"
                "                         computers (over TLS)\n"
                "  remote-admin=off       administration only from this machine, even with PAM\n"
                "  admin-group=GROUP      its members administer, on the sub-command socket too\n"
                "  drawer-pulse-from=WHO  who may open the cash drawer: local (this machine, the\n"
                "                         default), anyone, or addresses and networks\n"
                "                         (192.168.1.20,192.168.2.0/24)\n",
                kDefaultPort);
}

}  // namespace mtxapp
