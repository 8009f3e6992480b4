#include "access_rules.h"

#include <strings.h>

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

bool drawerPulseAllowed(const AccessPolicy &policy, bool localOrigin, bool inDrawerGroup) {
    return policy.drawerFromAnyone || localOrigin || inDrawerGroup;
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
