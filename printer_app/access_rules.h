// Who may do what with the printer application: administration from this computer only
// (unless PAM and TLS are set up for it), the pages and IPP operations anyone may use,
// the device schemes a printer may have, the cash drawer rule and the bounds of a
// request. Plain rules without PAPPL, so that the tests read them directly.
#pragma once

#include <cups/ipp.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mtxapp {

// Where a connection comes from, as the server sees it before PAPPL does.
struct ClientSeat {
    bool local = false;      // this machine (loopback or the sub-command socket), as a user who administers
    bool encrypted = false;  // TLS
};

// An address or a network ("192.168.1.20", "192.168.1.0/24", "fd00::/8").
struct NetworkRange {
    int family = 0;  // AF_INET or AF_INET6
    unsigned char bytes[16] = {};
    int prefix = 0;
};

// A comma-separated list of addresses and networks; false when one of them is none.
bool parseNetworks(std::string_view text, std::vector<NetworkRange> *networks);
// Whether the numeric address `address` lies in one of `networks`.
bool inNetworks(std::string_view address, const std::vector<NetworkRange> &networks);

struct AccessPolicy {
    bool remoteAdmin = true;   // remote-admin=on: administration over the network with PAM and TLS
    bool authService = false;  // a PAM service is configured (auth-service=NAME)
    bool tls = true;           // the server speaks TLS
    bool drawerFromAnyone = false;        // drawer-pulse-from=anyone
    std::vector<NetworkRange> drawerFrom;  // drawer-pulse-from=ADDRESS[/BITS],...
    bool fileDevices = false;       // the tests' own file: devices
};

// Administration from here, or over TLS with PAM (which PAPPL then asks for).
bool mayAdminister(const AccessPolicy &policy, const ClientSeat &seat);

// A web page that shows and changes nothing and names no one's jobs: the home page, the
// pictures ("/NAME/icon-md.png", where `isPrinter(NAME)`), the style sheet. `path` is
// the request's path without its query.
bool isReadOnlyPage(std::string_view path, const std::function<bool(std::string_view)> &isPrinter);

// IPP operations every client may send. A job operation on another user's job needs
// administration even then (see needsJobOwner).
bool isUserOperation(ipp_op_t operation);
// The operations that act on one job, which only its owner or an administrator may send.
bool needsJobOwner(ipp_op_t operation);

// The job attributes another user's requests see blank, as CUPS's JobPrivateValues do
// by default: what the job is called and who sent it from where.
bool isPrivateJobAttribute(std::string_view name);

// A device URI a printer may be created with: no file: device (a root server would write
// where the URI says) unless the tests asked for them.
bool deviceUriAllowed(const AccessPolicy &policy, std::string_view uri);

// The drawer opens for jobs from this computer, from the addresses configured, or from
// anyone when configured so. `address` is the client's numeric address.
bool drawerPulseAllowed(const AccessPolicy &policy, bool localOrigin, std::string_view address);

// The bounds of one IPP request, checked before PAPPL reads its attributes.
inline constexpr std::size_t kMaxRequestBytes = 256 * 1024;  // the attributes, not the document
inline constexpr int kMaxAttributes = 256;
inline constexpr int kMaxValues = 128;  // in one attribute; requested-attributes lists < 100

// Empty when the request is within its bounds; otherwise what is too much.
std::string requestBoundsProblem(ipp_t *request);

}  // namespace mtxapp
