#include "access_rules.h"

#include <arpa/inet.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>

namespace mtxapp {

bool mayAdminister(const AccessPolicy &policy, const ClientSeat &seat) {
    if (seat.local) return true;
    return policy.remoteAdmin && policy.authService && policy.tls && seat.encrypted;
}

bool isReadOnlyPage(std::string_view path, const std::function<bool(std::string_view)> &isPrinter) {
    static constexpr std::array<std::string_view, 5> kSystemPages = {"/", "/favicon.png", "/style.css",
                                                                     "/nav-icon.png", "/mtx-r410-refused"};
    if (std::find(kSystemPages.begin(), kSystemPages.end(), path) != kSystemPages.end()) return true;
    // A printer's pictures. Its own page and its jobs page name other users' jobs, its
    // other pages are forms that change it.
    if (path.size() < 2 || path[0] != '/') return false;
    const std::size_t slash = path.find('/', 1);
    if (slash == std::string_view::npos || !isPrinter(path.substr(1, slash - 1))) return false;
    const std::string_view rest = path.substr(slash);
    return rest == "/icon-sm.png" || rest == "/icon-md.png" || rest == "/icon-lg.png";
}

bool isUserOperation(ipp_op_t operation) {
    switch (operation) {
    case IPP_OP_PRINT_JOB:
    case IPP_OP_PRINT_URI:
    case IPP_OP_VALIDATE_JOB:
    case IPP_OP_CREATE_JOB:
    case IPP_OP_SEND_DOCUMENT:
    case IPP_OP_SEND_URI:
    case IPP_OP_CANCEL_JOB:
    case IPP_OP_GET_JOB_ATTRIBUTES:
    case IPP_OP_GET_JOBS:
    case IPP_OP_GET_PRINTER_ATTRIBUTES:
    case IPP_OP_HOLD_JOB:
    case IPP_OP_RELEASE_JOB:
    case IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS:
    case IPP_OP_CREATE_JOB_SUBSCRIPTIONS:
    case IPP_OP_GET_SUBSCRIPTION_ATTRIBUTES:
    case IPP_OP_GET_SUBSCRIPTIONS:
    case IPP_OP_RENEW_SUBSCRIPTION:
    case IPP_OP_CANCEL_SUBSCRIPTION:
    case IPP_OP_GET_NOTIFICATIONS:
    case IPP_OP_GET_PRINTER_SUPPORTED_VALUES:
    case IPP_OP_GET_DOCUMENT_ATTRIBUTES:
    case IPP_OP_GET_DOCUMENTS:
    case IPP_OP_CANCEL_MY_JOBS:
    case IPP_OP_CLOSE_JOB:
    case IPP_OP_IDENTIFY_PRINTER:
    case IPP_OP_VALIDATE_DOCUMENT:
    case IPP_OP_GET_PRINTERS:
    case IPP_OP_GET_SYSTEM_ATTRIBUTES:
    case IPP_OP_GET_SYSTEM_SUPPORTED_VALUES:
    case IPP_OP_CUPS_GET_DEFAULT:
    case IPP_OP_CUPS_GET_PRINTERS:
        return true;
    default:
        return false;
    }
}

bool needsJobOwner(ipp_op_t operation) {
    switch (operation) {
    case IPP_OP_SEND_DOCUMENT:
    case IPP_OP_SEND_URI:
    case IPP_OP_CANCEL_JOB:
    case IPP_OP_HOLD_JOB:
    case IPP_OP_RELEASE_JOB:
    case IPP_OP_CLOSE_JOB:
    case IPP_OP_SET_JOB_ATTRIBUTES:
        return true;
    default:
        return false;
    }
}

bool isPrivateJobAttribute(std::string_view name) {
    return name == "job-name" || name == "job-originating-user-name" || name == "job-originating-host-name" ||
           name == "document-name-supplied" || name == "job-originating-user-uri";
}

bool deviceUriAllowed(const AccessPolicy &policy, std::string_view uri) {
    const std::size_t colon = uri.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string scheme(uri.substr(0, colon));
    return policy.fileDevices || ::strcasecmp(scheme.c_str(), "file") != 0;
}

namespace {

bool parseAddress(const std::string &text, NetworkRange *range) {
    if (::inet_pton(AF_INET, text.c_str(), range->bytes) == 1) {
        range->family = AF_INET;
        return true;
    }
    if (::inet_pton(AF_INET6, text.c_str(), range->bytes) == 1) {
        range->family = AF_INET6;
        return true;
    }
    return false;
}

}  // namespace

bool parseNetworks(std::string_view text, std::vector<NetworkRange> *networks) {
    networks->clear();
    for (bool more = !text.empty(); more;) {
        const std::size_t comma = text.find(',');
        const std::string item(text.substr(0, comma));
        more = comma != std::string_view::npos;
        text = more ? text.substr(comma + 1) : std::string_view();
        const std::size_t slash = item.find('/');
        NetworkRange range;
        if (!parseAddress(item.substr(0, slash), &range)) return false;
        const int bits = range.family == AF_INET ? 32 : 128;
        range.prefix = bits;
        if (slash != std::string::npos) {
            const std::string prefix = item.substr(slash + 1);
            if (prefix.empty() || prefix.size() > 3 || prefix.find_first_not_of("0123456789") != std::string::npos) {
                return false;
            }
            range.prefix = std::stoi(prefix);
            if (range.prefix > bits) return false;
        }
        networks->push_back(range);
    }
    return !networks->empty();
}

bool inNetworks(std::string_view address, const std::vector<NetworkRange> &networks) {
    NetworkRange client;
    if (!parseAddress(std::string(address), &client)) return false;
    for (const NetworkRange &network : networks) {
        if (network.family != client.family) continue;
        const int whole = network.prefix / 8;
        const int rest = network.prefix % 8;
        if (!std::equal(network.bytes, network.bytes + whole, client.bytes)) continue;
        const unsigned char mask = static_cast<unsigned char>(0xFF00 >> rest);
        if (rest == 0 || (network.bytes[whole] & mask) == (client.bytes[whole] & mask)) return true;
    }
    return false;
}

bool drawerPulseAllowed(const AccessPolicy &policy, bool localOrigin, std::string_view address) {
    return policy.drawerFromAnyone || localOrigin || inNetworks(address, policy.drawerFrom);
}

std::string requestBoundsProblem(ipp_t *request) {
    int attributes = 0;
    for (ipp_attribute_t *attribute = ippFirstAttribute(request); attribute != nullptr;
         attribute = ippNextAttribute(request)) {
        if (++attributes > kMaxAttributes) {
            return "more than " + std::to_string(kMaxAttributes) + " attributes";
        }
        if (ippGetCount(attribute) > kMaxValues) {
            const char *name = ippGetName(attribute);
            return std::string("more than ") + std::to_string(kMaxValues) + " values in " +
                   (name != nullptr ? name : "an attribute");
        }
    }
    return {};
}

}  // namespace mtxapp
