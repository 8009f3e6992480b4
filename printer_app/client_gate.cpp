/*
 * Puts access checks between PAPPL and libcups by defining five libcups functions under their own
 * names and reaching the library's through dlsym. Accepting a connection records who the peer is;
 * reading the request line turns a forbidden page into the refusal page; reading the IPP message
 * checks its size, operation and job owner, and notes what the answer must hide; sizing the answer
 * edits it before it is written. The peer's record is shared under a lock, while the request in
 * hand is kept per thread. Until armClientGate has run, the hooks pass calls through unchanged.
 */
#include "client_gate.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "job_options.h"
#include "loopback_peer.h"
#include "printing.h"

namespace mtxapp {

namespace {

// A resource that showRefusal answers. A refused request is sent there by rewriting its URI, so
// PAPPL itself produces the 403 page.
constexpr const char *kRefusedPath = "/mtx-r410-refused";

// What is known of one open connection. The first three fields are settled when it is accepted;
// the others are rewritten for each IPP request that passes the checks in ippRead.
struct Connection {
    bool onThisMachine = false;  // loopback or the sub-command socket, whoever the user
    bool local = false;          // and its user is root, the server's or an administrator
    std::string address;         // numeric, of a network peer
    // The request being answered: a Get-Jobs or Get-Job-Attributes of a user who is no
    // administrator sees other users' jobs without their private values.
    bool hidesOtherUsersJobs = false;
    // The name the client gave in requesting-user-name, or "anonymous"; compared with the owners
    // of the jobs in the answer.
    std::string requester;
    // The resource path of the request's printer-uri, kept so that a job's owner can be looked up
    // while the answer is edited; empty when the request has none.
    std::string printerPath;
};

// The system and settings are written once, before armed becomes true, and are read without the
// lock after that. The lock guards the connections map, which the threads serving clients share.
struct Gate {
    std::atomic<bool> armed{false};
    pappl_system_t *system = nullptr;
    GateSettings settings;
    std::mutex lock;
    std::unordered_map<http_t *, Connection> connections;
};

// Built at first use, so a hook called early finds a complete, unarmed gate whatever the order of
// static initialisation.
Gate &gate() {
    static Gate instance;
    return instance;
}

// The request the calling thread serves: set while PAPPL processes it.
thread_local bool tRequestMayPulseDrawer = false;
// Set by ippRead once a request has passed its checks and cleared by httpReadRequest at the next
// one. While they are null, ippLength leaves messages as they are.
thread_local http_t *tHttp = nullptr;
thread_local ipp_t *tRequest = nullptr;

template <typename Function>
Function nextFunction(const char *name) {
    // RTLD_NEXT searches the libraries loaded after this program, so it finds the libcups
    // function. A plain call by name would come back to the hook defined here.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using CloseFunction = void (*)(http_t *);

void closeHttp(http_t *http) {
    static const CloseFunction next = nextFunction<CloseFunction>("httpClose");
    next(http);
}

// Hands out a copy, so the caller can work on it without holding the lock. False means the gate is
// unarmed or the connection was not accepted through it, such as one this program opened as a
// client; the hooks then act as plain libcups.
bool connectionOf(http_t *http, Connection *out) {
    Gate &g = gate();
    if (!g.armed.load()) return false;
    std::lock_guard<std::mutex> hold(g.lock);
    const auto found = g.connections.find(http);
    if (found == g.connections.end()) return false;
    *out = found->second;
    return true;
}

// Writes back a copy that connectionOf gave out. An entry erased in the meantime is not made
// again.
void updateConnection(http_t *http, const Connection &connection) {
    Gate &g = gate();
    std::lock_guard<std::mutex> hold(g.lock);
    const auto found = g.connections.find(http);
    if (found != g.connections.end()) found->second = connection;
}

// Encryption is asked for at each call and not stored at accept time, because TLS starts after the
// connection has been accepted.
ClientSeat seatOf(http_t *http, const Connection &connection) {
    ClientSeat seat;
    seat.local = connection.local;
    seat.encrypted = httpIsEncrypted(http) != 0;
    return seat;
}

bool inGroup(uid_t uid, gid_t primaryGroup, gid_t group) {
    // The value -1 stands for no group on both sides. It is refused before the comparison below,
    // since a loopback peer is passed with -1 as its primary group and would otherwise match an
    // unset admin group.
    if (group == static_cast<gid_t>(-1)) return false;
    if (primaryGroup == group) return true;
    passwd entry{};
    passwd *user = nullptr;
    std::vector<char> strings(16384);
    if (::getpwuid_r(uid, &entry, strings.data(), strings.size(), &user) != 0 || user == nullptr) return false;
    std::vector<gid_t> groups(256);
    int count = static_cast<int>(groups.size());
    // A negative result means the user is in more than 256 groups. That counts as no membership,
    // as a failed account lookup does.
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) return false;
    for (int i = 0; i < count; ++i) {
        if (groups[static_cast<std::size_t>(i)] == group) return true;
    }
    return false;
}

// Goes by the machine and not by the user: any account on this computer counts as local for the
// drawer, even one that may not administer.
bool mayPulseDrawer(const Connection &connection) {
    return drawerPulseAllowed(gate().settings.policy, connection.onThisMachine, connection.address);
}

// The numeric address of a network peer ("10.0.0.7", "fd00::7").
std::string peerAddress(int fd) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    char text[INET6_ADDRSTRLEN] = "";
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) != 0) return {};
    if (peer.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&peer)->sin_addr, text, sizeof text);
    } else if (peer.ss_family == AF_INET6) {
        const in6_addr &address = reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_addr;
        // An IPv4 client of a dual-stack socket.
        if (IN6_IS_ADDR_V4MAPPED(&address)) {
            ::inet_ntop(AF_INET, address.s6_addr + 12, text, sizeof text);
        } else {
            ::inet_ntop(AF_INET6, &address, text, sizeof text);
        }
    }
    // Still empty when the peer is of another family.
    return text;
}

// The path PAPPL will look the request up by: decoded, without the query.
std::string pathOf(const char *uri) {
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (std::strcmp(uri, "*") == 0) return "*";
    if (httpSeparateURI(HTTP_URI_CODING_MOST, uri, scheme, sizeof scheme, user, sizeof user, host, sizeof host, &port,
                        resource, sizeof resource) < HTTP_URI_STATUS_OK) {
        return {};
    }
    std::string path = resource;
    const std::size_t query = path.find('?');
    return query == std::string::npos ? path : path.substr(0, query);
}

// The first of two checks: it sees the method and path alone. A POST under /ipp/ is let through
// here because the operation is in the body, which ippRead judges later.
bool webRequestAllowed(http_state_t method, const std::string &path, const ClientSeat &seat) {
    if (mayAdminister(gate().settings.policy, seat)) return true;
    switch (method) {
    case HTTP_STATE_GET:
    case HTTP_STATE_HEAD:
        return isReadOnlyPage(path, [](std::string_view name) {
            // Page paths carry the printer's bare name while PAPPL finds printers by their IPP
            // resource, so "front" is looked up as "/ipp/print/front".
            const std::string resource = "/ipp/print/" + std::string(name);
            return papplSystemFindPrinter(gate().system, resource.c_str(), 0, nullptr) != nullptr;
        });
    case HTTP_STATE_POST:
        // IPP; its operations are checked once its request is read.
        return path.rfind("/ipp/", 0) == 0;
    case HTTP_STATE_OPTIONS:
        return true;
    default:
        return false;
    }
}

// Answers an IPP request without PAPPL, then closes the connection's sending side, so
// that the "Bad Request" PAPPL answers a failed read with goes nowhere.
void refuseIpp(http_t *http, ipp_t *request, ipp_status_t status, const std::string &message) {
    ipp_t *response = ippNew();
    ippSetVersion(response, 2, 0);
    ippSetStatusCode(response, status);
    // The client matches answers to requests by this id. A request refused before its id was read
    // has none above zero, and 1 is used.
    ippSetRequestId(response, request != nullptr && ippGetRequestId(request) > 0 ? ippGetRequestId(request) : 1);
    ippAddString(response, IPP_TAG_OPERATION, IPP_CONST_TAG(IPP_TAG_CHARSET), "attributes-charset", nullptr, "utf-8");
    ippAddString(response, IPP_TAG_OPERATION, IPP_CONST_TAG(IPP_TAG_LANGUAGE), "attributes-natural-language", nullptr,
                 "en");
    ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr, message.c_str());
    httpClearFields(http);
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    httpSetField(http, HTTP_FIELD_CONNECTION, "close");
    // The length has to be set before the header goes out. The call reaches the ippLength hook,
    // which leaves the refusal alone because httpReadRequest has cleared tRequest.
    httpSetLength(http, ippLength(response));
    if (httpWriteResponse(http, HTTP_STATUS_OK) == 0) {
        ipp_state_t state;
        // ippWrite moves through the message in steps; IPP_STATE_DATA means that all attributes
        // are written.
        while ((state = ippWrite(http, response)) != IPP_STATE_DATA && state != IPP_STATE_ERROR) {
        }
        httpFlushWrite(http);
    }
    ippDelete(response);
    ::shutdown(httpGetFd(http), SHUT_WR);
    papplLog(gate().system, PAPPL_LOGLEVEL_WARN, "Refused an IPP request: %s", message.c_str());
}

// The state readBounded keeps between calls: the bytes still allowed, and whether the limit was
// the reason for a failed read, which ippRead needs to choose its answer.
struct BoundedRead {
    http_t *http;
    std::size_t left;
    bool exceeded = false;
};

ssize_t readBounded(void *context, ipp_uchar_t *buffer, size_t bytes) {
    auto *read = static_cast<BoundedRead *>(context);
    // The piece is refused before any of it is read: with 10 bytes left, a read of 12 fails and
    // sets exceeded.
    if (bytes > read->left) {
        read->exceeded = true;
        return -1;
    }
    std::size_t done = 0;
    // The network may deliver less than was asked for, and ippReadIO takes a short count as a
    // failure, so reading goes on until the piece is full. No more than the piece is taken, so the
    // document after the attributes stays in the connection.
    while (done < bytes) {
        const ssize_t got = httpRead2(read->http, reinterpret_cast<char *>(buffer) + done, bytes - done);
        if (got <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<std::size_t>(got);
    }
    read->left -= done;
    return static_cast<ssize_t>(done);
}

// Empty when the printer or the job is not found, or the id is not positive.
std::string ownerOfJob(const std::string &printerPath, int id) {
    pappl_printer_t *printer = papplSystemFindPrinter(gate().system, printerPath.c_str(), 0, nullptr);
    if (printer == nullptr || id <= 0) return {};
    pappl_job_t *job = papplPrinterFindJob(printer, id);
    const char *owner = job != nullptr ? papplJobGetUsername(job) : nullptr;
    return owner != nullptr ? owner : "";
}

std::string printerPathOf(ipp_t *request) {
    ipp_attribute_t *uri = ippFindAttribute(request, "printer-uri", IPP_TAG_URI);
    const char *value = uri != nullptr ? ippGetString(uri, 0, nullptr) : nullptr;
    return value != nullptr ? pathOf(value) : std::string();
}

// Blanks the private values of the jobs in `response` that are not the requester's.
void hideOtherUsersJobs(ipp_t *response, const Connection &connection) {
    std::vector<ipp_attribute_t *> group;
    // Runs at the end of each job's attributes, because the owner and the job-id may come after
    // values that have to be blanked.
    const auto finishJob = [&] {
        int id = 0;
        std::string owner;
        bool ownerKnown = false;
        for (ipp_attribute_t *attribute : group) {
            const char *name = ippGetName(attribute);
            if (name == nullptr) continue;
            if (std::strcmp(name, "job-id") == 0) id = ippGetInteger(attribute, 0);
            if (std::strcmp(name, "job-originating-user-name") == 0 && ippGetString(attribute, 0, nullptr)) {
                owner = ippGetString(attribute, 0, nullptr);
                ownerKnown = true;
            }
        }
        // The answer may lack the owner's name, for instance when the client did not request it.
        // The job is then looked up by its id, so that leaving the name out does not reveal the
        // other values.
        if (!ownerKnown) owner = ownerOfJob(connection.printerPath, id);
        if (owner != connection.requester) {
            for (ipp_attribute_t *attribute : group) {
                const char *name = ippGetName(attribute);
                if (name == nullptr || !isPrivateJobAttribute(name)) continue;
                // Going from the last value down keeps the remaining indexes right: with three
                // values, 2 goes and then 1. Value 0 stays and is blanked, since deleting every
                // value would remove the attribute itself.
                for (int i = ippGetCount(attribute) - 1; i > 0; --i) ippDeleteValues(response, &attribute, i, 1);
                ippSetString(response, &attribute, 0, "");
            }
        }
        group.clear();
    };
    for (ipp_attribute_t *attribute = ippFirstAttribute(response); attribute != nullptr;
         attribute = ippNextAttribute(response)) {
        // A nameless attribute separates one job from the next; it or another group ends the job
        // collected so far.
        if (ippGetGroupTag(attribute) != IPP_TAG_JOB || ippGetName(attribute) == nullptr) {
            if (!group.empty()) finishJob();
            continue;
        }
        group.push_back(attribute);
    }
    // The last job may have no separator after it.
    if (!group.empty()) finishJob();
}

// PAPPL 1.3.1 states "none" and "tls" in uri-security-supported but only the ipp URI in
// printer-uri-supported (and one uri-authentication-supported): the ipps URI is added,
// so that the three lists pair up as IPP wants them.
void completeSecureUris(ipp_t *response) {
    ipp_attribute_t *uris = nullptr;
    ipp_attribute_t *security = nullptr;
    ipp_attribute_t *authentication = nullptr;
    const auto finishPrinter = [&] {
        // Acts on the exact shape of one URI beside two security values with "none" first, so that
        // index 0 pairs with ipp and index 1 with ipps. A printer already completed has two URIs
        // and is skipped, so sizing an answer twice adds nothing.
        if (uris != nullptr && security != nullptr && ippGetCount(uris) == 1 && ippGetCount(security) == 2 &&
            std::strcmp(ippGetString(security, 0, nullptr), "none") == 0) {
            const std::string plain = ippGetString(uris, 0, nullptr);
            if (plain.rfind("ipp://", 0) == 0) {
                const std::string secure = "ipps://" + plain.substr(6);
                ippSetString(response, &uris, 1, secure.c_str());
                if (authentication != nullptr && ippGetCount(authentication) == 1) {
                    const std::string method = ippGetString(authentication, 0, nullptr);
                    ippSetString(response, &authentication, 1, method.c_str());
                }
            }
        }
        // Cleared so that a list missing from the next printer is not taken from this one.
        uris = security = authentication = nullptr;
    };
    for (ipp_attribute_t *attribute = ippFirstAttribute(response); attribute != nullptr;
         attribute = ippNextAttribute(response)) {
        const char *name = ippGetName(attribute);
        if (ippGetGroupTag(attribute) != IPP_TAG_PRINTER || name == nullptr) {
            finishPrinter();
        } else if (std::strcmp(name, "printer-uri-supported") == 0) {
            uris = attribute;
        } else if (std::strcmp(name, "uri-security-supported") == 0) {
            security = attribute;
        } else if (std::strcmp(name, "uri-authentication-supported") == 0) {
            authentication = attribute;
        }
    }
    finishPrinter();
}

// PAPPL 1.3.1 advertises the finishings of its own three kinds only, and the printer's
// cut is none of them: its list is replaced by the trims the printer makes, so that
// driverless clients (CUPS's cutter choice) offer them.
void advertiseTrims(ipp_t *response) {
    std::vector<ipp_attribute_t *> lists;
    for (ipp_attribute_t *attribute = ippFirstAttribute(response); attribute != nullptr;
         attribute = ippNextAttribute(response)) {
        const char *name = ippGetName(attribute);
        if (ippGetGroupTag(attribute) != IPP_TAG_PRINTER || name == nullptr) continue;
        if (std::strcmp(name, "finishings-supported") == 0) lists.push_back(attribute);
    }
    // A list that grows moves in memory: each is changed after the walk.
    const std::vector<int> &values = supportedFinishings();
    for (ipp_attribute_t *attribute : lists) {
        // Shrinks the list to its first value, which the loop overwrites; an index equal to the
        // current count appends. A list of four that is to hold three goes from 4 to 1 and then to
        // 3 values.
        ippDeleteValues(response, &attribute, 1, ippGetCount(attribute) - 1);
        for (std::size_t i = 0; i < values.size(); ++i) {
            ippSetInteger(response, &attribute, static_cast<int>(i), values[i]);
        }
    }
}

// The owner of the job a job operation names (printer-uri and job-id, or job-uri).
std::string jobOwner(ipp_t *request) {
    const char *uri = nullptr;
    int id = 0;
    // A job-uri wins over printer-uri with job-id.
    if (ipp_attribute_t *jobUri = ippFindAttribute(request, "job-uri", IPP_TAG_URI)) {
        uri = ippGetString(jobUri, 0, nullptr);
    } else if (ipp_attribute_t *printerUri = ippFindAttribute(request, "printer-uri", IPP_TAG_URI)) {
        uri = ippGetString(printerUri, 0, nullptr);
        if (ipp_attribute_t *jobId = ippFindAttribute(request, "job-id", IPP_TAG_INTEGER)) id = ippGetInteger(jobId, 0);
    }
    if (uri == nullptr) return {};
    std::string path = pathOf(uri);
    // No job-id was given, so the number is taken from the end of the path: "/ipp/print/front/7"
    // gives job 7 of "/ipp/print/front". Text that is not a number gives 0, for which ownerOfJob
    // returns an empty name.
    if (id == 0) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) return {};
        id = std::atoi(path.c_str() + slash + 1);
        path.resize(slash);
    }
    return ownerOfJob(path, id);
}

std::string requester(ipp_t *request) {
    ipp_attribute_t *name = ippFindAttribute(request, "requesting-user-name", IPP_TAG_NAME);
    const char *value = name != nullptr ? ippGetString(name, 0, nullptr) : nullptr;
    return value != nullptr ? value : "anonymous";
}

// Why the request may not go on, or empty. Administrative operations over TLS with PAM
// go on to PAPPL, which asks for the credentials; the job rules, which PAPPL does not
// keep, hold for every client but this computer.
std::string operationProblem(ipp_t *request, const ClientSeat &seat) {
    if (seat.local) return {};
    const ipp_op_t operation = ippGetOperation(request);
    if (!isUserOperation(operation)) {
        // Passing here does not make the client an administrator; it lets the request reach
        // PAPPL's own sign-in.
        if (mayAdminister(gate().settings.policy, seat)) return {};
        return std::string(ippOpString(operation)) + " is for the administrator, on the printer application's computer";
    }
    if (needsJobOwner(operation)) {
        const std::string owner = jobOwner(request);
        // A job that is not found has no owner, and the request goes on for PAPPL to answer.
        if (!owner.empty() && owner != requester(request)) {
            return std::string(ippOpString(operation)) + " of another user's job is for the administrator";
        }
    }
    return {};
}

bool showRefusal(pappl_client_t *client, void *) {
    papplClientRespond(client, HTTP_STATUS_FORBIDDEN, nullptr, "text/html", 0, 0);
    papplClientHTMLHeader(client, "Administration", 0);
    papplClientHTMLPuts(client,
                        "<div class=\"content\"><div class=\"row\"><div class=\"col-12\">"
                        "<h1 class=\"title\">Administration</h1>"
                        "<p>The printer application is administered on its own computer. From another "
                        "computer it needs a PAM service and TLS (https://).</p></div></div></div>\n");
    papplClientHTMLFooter(client);
    // A form's body is left unread: the connection ends here.
    return false;
}

}  // namespace

// The group may be -1 for none, which leaves root and the server's own user. Serves both kinds of
// local peer: the sub-command socket, where the primary group is known, and loopback, where it is
// not.
bool userIsTrusted(uid_t uid, gid_t primaryGroup, gid_t group) {
    return uid == 0 || uid == ::geteuid() || inGroup(uid, primaryGroup, group);
}

// Call it before the listeners are added, as createSystem does: a connection accepted earlier has
// no record and would pass the hooks unchecked.
void armClientGate(pappl_system_t *system, const GateSettings &settings) {
    Gate &g = gate();
    g.system = system;
    g.settings = settings;
    papplSystemAddResourceCallback(system, kRefusedPath, "text/html", showRefusal, nullptr);
    // Stored last, so that a thread seeing the gate armed also sees the system and the settings.
    g.armed.store(true);
}

// Valid on the thread serving the request, since the answer is kept per thread; false on others.
bool currentRequestMayPulseDrawer() { return tRequestMayPulseDrawer; }

// A document PAPPL would print while it is sent (see kSpooledFormat) is spooled instead.
void spoolRaster(ipp_t *request) {
    ipp_attribute_t *format = ippFindAttribute(request, "document-format", IPP_TAG_MIMETYPE);
    // The lookup searches all groups; one found outside the operation group is not the request's
    // document format.
    if (format != nullptr && ippGetGroupTag(format) != IPP_TAG_OPERATION) return;
    if (!spoolsAs(format != nullptr ? ippGetString(format, 0, nullptr) : nullptr)) return;
    if (format != nullptr) {
        ippSetString(request, &format, 0, kSpooledFormat);
        return;
    }
    // Added last, then the other groups' attributes moved after it: PAPPL wants the
    // operation attributes first.
    std::vector<ipp_attribute_t *> later;
    for (ipp_attribute_t *attribute = ippFirstAttribute(request); attribute != nullptr;
         attribute = ippNextAttribute(request)) {
        if (ippGetGroupTag(attribute) != IPP_TAG_OPERATION) later.push_back(attribute);
    }
    ippAddString(request, IPP_TAG_OPERATION, IPP_CONST_TAG(IPP_TAG_MIMETYPE), "document-format", nullptr,
                 kSpooledFormat);
    for (ipp_attribute_t *attribute : later) {
        // Separators carry no value and are dropped. Another attribute is deleted once its copy
        // stands at the end; if the copy fails, the original stays.
        if (ippGetGroupTag(attribute) == IPP_TAG_ZERO || ippCopyAttribute(request, attribute, 0) != nullptr) {
            ippDeleteAttribute(request, attribute);
        }
    }
}

}  // namespace mtxapp

using mtxapp::Connection;
using mtxapp::gate;

extern "C" {

http_t *httpAcceptConnection(int fd, int blocking) {
    using Accept = http_t *(*)(int, int);
    static const Accept next = mtxapp::nextFunction<Accept>("httpAcceptConnection");
    http_t *http = next(fd, blocking);
    mtxapp::Gate &g = gate();
    if (http == nullptr || !g.armed.load()) return http;
    Connection connection;
    http_addr_t *address = httpGetAddress(http);
    if (httpAddrFamily(address) == AF_LOCAL) {
        ucred peer{};
        socklen_t size = sizeof peer;
        // The kernel reports the credentials the peer had when it connected, so the client cannot
        // choose them.
        if (::getsockopt(httpGetFd(http), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            !mtxapp::userIsTrusted(peer.uid, peer.gid, g.settings.adminGroup)) {
            papplLog(g.system, PAPPL_LOGLEVEL_WARN,
                     "Refused user %d on the sub-command socket: not root, the server's user or an administrator",
                     static_cast<int>(peer.uid));
            // The connection has no entry in the map yet, so it is closed directly through
            // libcups.
            mtxapp::closeHttp(http);
            errno = EACCES;
            return nullptr;
        }
        connection.onThisMachine = connection.local = true;
    } else {
        connection.onThisMachine = httpAddrLocalhost(address) != 0;
        connection.address = mtxapp::peerAddress(httpGetFd(http));
        // Another account of this machine through loopback is that account.
        if (connection.onThisMachine) {
            const std::optional<uid_t> user = mtxapp::loopbackPeerUser(httpGetFd(http));
            // If the owner of the other end cannot be found, the peer is not local and gets a
            // network client's rights, though onThisMachine still lets it open the drawer.
            connection.local = user && mtxapp::userIsTrusted(*user, static_cast<gid_t>(-1), g.settings.adminGroup);
        }
    }
    std::lock_guard<std::mutex> hold(g.lock);
    g.connections[http] = connection;
    return http;
}

void httpClose(http_t *http) {
    mtxapp::Gate &g = gate();
    if (http != nullptr && g.armed.load()) {
        std::lock_guard<std::mutex> hold(g.lock);
        // Removed before the memory is freed: a new connection may get the same address at once,
        // and its entry would be erased in place of this one. The lock is released before the
        // close, which can take time.
        g.connections.erase(http);
    }
    mtxapp::closeHttp(http);
}

http_state_t httpReadRequest(http_t *http, char *uri, size_t length) {
    using ReadRequest = http_state_t (*)(http_t *, char *, size_t);
    static const ReadRequest next = mtxapp::nextFunction<ReadRequest>("httpReadRequest");
    const http_state_t state = next(http, uri, length);
    Connection connection;
    if (!mtxapp::connectionOf(http, &connection)) return state;
    // Cleared for each request, since a thread can serve several on one connection and must not
    // carry over the drawer right or the request of the one before.
    mtxapp::tRequestMayPulseDrawer = false;
    mtxapp::tHttp = nullptr;
    mtxapp::tRequest = nullptr;
    // Outside this range no method was read, for example while waiting or after an error, and uri
    // holds nothing to judge.
    if (state < HTTP_STATE_OPTIONS || state > HTTP_STATE_STATUS) return state;
    const std::string path = mtxapp::pathOf(uri);
    if (!mtxapp::webRequestAllowed(state, path, mtxapp::seatOf(http, connection)) &&
        length > std::strlen(mtxapp::kRefusedPath)) {
        papplLog(gate().system, PAPPL_LOGLEVEL_WARN, "Refused %s %s from a client that may not administer",
                 httpStateString(state), path.c_str());
        // The path has 17 characters, so the copy needs 18 bytes with its end mark; the length
        // test above guarantees them.
        std::strcpy(uri, mtxapp::kRefusedPath);
    }
    return state;
}

ipp_state_t ippRead(http_t *http, ipp_t *ipp) {
    using Read = ipp_state_t (*)(http_t *, ipp_t *);
    static const Read next = mtxapp::nextFunction<Read>("ippRead");
    Connection connection;
    if (!mtxapp::connectionOf(http, &connection)) return next(http, ipp);
    mtxapp::BoundedRead bounded{http, mtxapp::kMaxRequestBytes};
    // Reads the message through readBounded in place of libcups's own ippRead, so that the size
    // limit holds while attributes arrive and not after they have filled memory.
    const ipp_state_t state = ippReadIO(&bounded, mtxapp::readBounded, 1, nullptr, ipp);
    if (state == IPP_STATE_ERROR) {
        if (bounded.exceeded) {
            mtxapp::refuseIpp(http, ipp, IPP_STATUS_ERROR_REQUEST_ENTITY,
                              "The request's attributes are larger than " +
                                  std::to_string(mtxapp::kMaxRequestBytes / 1024) + " KiB");
        }
        return IPP_STATE_ERROR;
    }
    // Anything but IPP_STATE_DATA means the attributes are not complete, so there is nothing to
    // check yet.
    if (state != IPP_STATE_DATA) return state;
    if (const std::string tooMuch = mtxapp::requestBoundsProblem(ipp); !tooMuch.empty()) {
        mtxapp::refuseIpp(http, ipp, IPP_STATUS_ERROR_REQUEST_ENTITY, "The request has " + tooMuch);
        return IPP_STATE_ERROR;
    }
    if (const std::string problem = mtxapp::operationProblem(ipp, mtxapp::seatOf(http, connection));
        !problem.empty()) {
        mtxapp::refuseIpp(http, ipp, IPP_STATUS_ERROR_FORBIDDEN, problem);
        return IPP_STATE_ERROR;
    }
    // Reached after all checks have passed. The thread's values and the connection's record are
    // set from here on, so a refused request leaves neither behind.
    mtxapp::tRequestMayPulseDrawer = mtxapp::mayPulseDrawer(connection);
    const ipp_op_t operation = ippGetOperation(ipp);
    if (operation == IPP_OP_PRINT_JOB || operation == IPP_OP_SEND_DOCUMENT) mtxapp::spoolRaster(ipp);
    connection.hidesOtherUsersJobs =
        (operation == IPP_OP_GET_JOBS || operation == IPP_OP_GET_JOB_ATTRIBUTES) && !connection.local;
    connection.requester = mtxapp::requester(ipp);
    connection.printerPath = mtxapp::printerPathOf(ipp);
    // ippLength takes a fresh copy from the map, so what the answer has to hide must be stored
    // there.
    mtxapp::updateConnection(http, connection);
    mtxapp::tHttp = http;
    mtxapp::tRequest = ipp;
    return state;
}

// PAPPL sizes its answer with ippLength before it writes it: the answer is completed
// and its private values blanked here, so that its length is what is written. The
// answer is told from other messages by its request's id.
size_t ippLength(ipp_t *ipp) {
    using Length = size_t (*)(ipp_t *);
    static const Length next = mtxapp::nextFunction<Length>("ippLength");
    Connection connection;
    // Picks out the answer in the making: not the request itself, not yet being written, and with
    // the request's id. The edits may run again on the same answer without changing it further.
    if (mtxapp::tRequest != nullptr && ipp != nullptr && ipp != mtxapp::tRequest &&
        ippGetState(ipp) == IPP_STATE_IDLE && ippGetRequestId(ipp) == ippGetRequestId(mtxapp::tRequest) &&
        mtxapp::connectionOf(mtxapp::tHttp, &connection)) {
        if (connection.hidesOtherUsersJobs) mtxapp::hideOtherUsersJobs(ipp, connection);
        if (gate().settings.policy.tls) mtxapp::completeSecureUris(ipp);
        mtxapp::advertiseTrims(ipp);
    }
    return next(ipp);
}

}  // extern "C"
