// The access rules on their own: which pages and IPP operations need administration,
// which seat may administer, which devices and drawer pulses are allowed, the bounds of
// a request.
#include <gtest/gtest.h>

#include <string>

#include "access_rules.h"

namespace mtxapp {
namespace {

// Calls the rule functions directly, without a server, mostly through tables of inputs and
// expected answers. An AccessPolicy starts from its defaults and a test switches on just the
// options it is about, so the defaults themselves are under test as well. The rules answer yes or
// no, except requestBoundsProblem, which returns the text of the problem and an empty text when
// the request is within bounds.
TEST(AccessRules, RemoteAdministrationNeedsPamTlsAndAnEncryptedConnection) {
    struct Case {
        bool remoteAdmin, authService, tls, local, encrypted, allowed;
    };
    // A remote seat needs all four: remote administration, PAM, TLS and an encrypted connection.
    // The refused remote rows each take one away from the allowed row, except the row without TLS,
    // which cannot be encrypted either.
    const Case cases[] = {
        {true, false, true, true, false, true},    // this computer, always
        {false, false, false, true, false, true},  // even with remote-admin=off
        {true, false, true, false, true, false},   // no PAM
        {true, true, false, false, false, false},  // no TLS
        {true, true, true, false, false, false},   // PAM and TLS, a plain connection
        {true, true, true, false, true, true},     // PAM, TLS, https
        {false, true, true, false, true, false},   // remote-admin=off
    };
    for (const Case &c : cases) {
        AccessPolicy policy;
        policy.remoteAdmin = c.remoteAdmin;
        policy.authService = c.authService;
        policy.tls = c.tls;
        EXPECT_EQ(mayAdminister(policy, ClientSeat{c.local, c.encrypted}), c.allowed)
            << c.remoteAdmin << c.authService << c.tls << c.local << c.encrypted;
    }
}

TEST(AccessRules, OnlyTheHomePageAndPicturesAreForEveryone) {
    // Only this one printer name is known, so the icon path under another name is refused below
    // although its ending is right.
    const auto isPrinter = [](std::string_view name) { return name == "receipts"; };
    for (const char *page : {"/", "/style.css", "/favicon.png", "/receipts/icon-md.png", "/receipts/icon-lg.png"}) {
        EXPECT_TRUE(isReadOnlyPage(page, isPrinter)) << page;
    }
    // The match is on whole paths: a printer's own page, its folder with a slash and a path
    // without the leading slash are all refused, not just the pages that change something.
    for (const char *page : {"/security", "/addprinter", "/config", "/logs", "/network", "/tls-new-crt", "",
                             "receipts", "/receipts", "/receipts/", "/receipts/delete", "/receipts/jobs", "/receipts/printing",
                             "/receipts/config", "/other", "/other/icon-md.png"}) {
        EXPECT_FALSE(isReadOnlyPage(page, isPrinter)) << page;
    }
}

TEST(AccessRules, AdministrativeOperationsAreNotUserOperations) {
    for (ipp_op_t operation : {IPP_OP_PRINT_JOB, IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT, IPP_OP_GET_JOBS,
                               IPP_OP_GET_PRINTER_ATTRIBUTES, IPP_OP_CANCEL_JOB, IPP_OP_CANCEL_MY_JOBS,
                               IPP_OP_VALIDATE_JOB, IPP_OP_IDENTIFY_PRINTER, IPP_OP_GET_SYSTEM_ATTRIBUTES}) {
        EXPECT_TRUE(isUserOperation(operation)) << ippOpString(operation);
    }
    // Close names fall on different sides: Cancel-Job and Cancel-My-Jobs are user operations,
    // while Cancel-Current-Job and Cancel-Jobs are administrative.
    for (ipp_op_t operation :
         {IPP_OP_PAUSE_PRINTER, IPP_OP_RESUME_PRINTER, IPP_OP_DISABLE_PRINTER, IPP_OP_ENABLE_PRINTER,
          IPP_OP_CANCEL_CURRENT_JOB, IPP_OP_CANCEL_JOBS, IPP_OP_SET_PRINTER_ATTRIBUTES, IPP_OP_SET_JOB_ATTRIBUTES,
          IPP_OP_CREATE_PRINTER, IPP_OP_DELETE_PRINTER, IPP_OP_SHUTDOWN_ALL_PRINTERS, IPP_OP_SET_SYSTEM_ATTRIBUTES,
          IPP_OP_PURGE_JOBS, IPP_OP_HOLD_NEW_JOBS, IPP_OP_RESTART_PRINTER}) {
        EXPECT_FALSE(isUserOperation(operation)) << ippOpString(operation);
    }
    // Ownership is a second question. Cancel-Job passes isUserOperation for everyone, so a caller
    // must also ask needsJobOwner or one user could cancel another's job.
    EXPECT_TRUE(needsJobOwner(IPP_OP_CANCEL_JOB));
    EXPECT_TRUE(needsJobOwner(IPP_OP_SEND_DOCUMENT));
    EXPECT_FALSE(needsJobOwner(IPP_OP_GET_JOBS));
}

TEST(AccessRules, FileDevicesOnlyUnderTheTestsOption) {
    AccessPolicy policy;
    // The scheme is compared without regard to case, and a text with no scheme at all is refused
    // too.
    for (const char *uri : {"file:///var/lib/mtx-r410-printer-app", "FILE:///tmp/x", "File:/etc/passwd", "nothing"}) {
        EXPECT_FALSE(deviceUriAllowed(policy, uri)) << uri;
    }
    for (const char *uri : {"socket://192.168.1.87", "usb://Vorn/MTX-R410?serial=1", "snmp://10.0.0.2"}) {
        EXPECT_TRUE(deviceUriAllowed(policy, uri)) << uri;
    }
    policy.fileDevices = true;
    EXPECT_TRUE(deviceUriAllowed(policy, "file:///tmp/out"));
}

TEST(AccessRules, DrawerOpensForThisComputerTheAddressesGivenOrAnyone) {
    AccessPolicy policy;
    // With a default policy the local flag alone decides; the address only counts for a job from
    // elsewhere.
    EXPECT_TRUE(drawerPulseAllowed(policy, true, "127.0.0.1"));
    EXPECT_FALSE(drawerPulseAllowed(policy, false, "192.168.1.20"));
    ASSERT_TRUE(parseNetworks("192.168.1.20,10.1.0.0/16,fd00::/8,172.16.0.0/12", &policy.drawerFrom));
    struct Case {
        const char *address;
        bool allowed;
    };
    // An entry without a prefix matches one address. The /16 fixes the first two octets, so 10.1
    // is in and 10.2 is out; the /12 leaves four bits of the second octet free, so 16 to 31 pass
    // and 32 does not. An address that cannot be parsed is refused.
    const Case cases[] = {
        {"192.168.1.20", true}, {"192.168.1.21", false}, {"10.1.255.7", true}, {"10.2.0.1", false},
        {"fd12::3", true},      {"fe80::1", false},      {"172.31.0.1", true}, {"172.32.0.1", false},
        {"", false},            {"nonsense", false},
    };
    for (const Case &c : cases) EXPECT_EQ(drawerPulseAllowed(policy, false, c.address), c.allowed) << c.address;
    // The list is emptied so that the flag alone must open the drawer.
    policy.drawerFrom.clear();
    policy.drawerFromAnyone = true;
    EXPECT_TRUE(drawerPulseAllowed(policy, false, "203.0.113.9"));
}

TEST(AccessRules, NetworkListsRefuseWhatIsNoAddress) {
    std::vector<NetworkRange> networks;
    // One bad entry refuses the whole list, even after a good one, as the trailing comma shows.
    // The prefixes 33 and 129 are one past the 32 and 128 bits of an address, and host names are
    // not looked up.
    for (const char *text : {"", "192.168.1", "10.0.0.0/33", "fd00::/129", "10.0.0.0/", "10.0.0.0/x", "a,b",
                             "10.0.0.1,", "host.example"}) {
        EXPECT_FALSE(parseNetworks(text, &networks)) << text;
    }
    EXPECT_TRUE(parseNetworks("0.0.0.0/0", &networks));
    EXPECT_TRUE(inNetworks("203.0.113.9", networks));
    // A prefix of 0 covers every IPv4 address but no IPv6 one: the two families are never matched
    // against each other.
    EXPECT_FALSE(inNetworks("::1", networks));
}

TEST(AccessRules, RequestBoundsCountAttributesAndValues) {
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    EXPECT_EQ(requestBoundsProblem(request), "");
    std::vector<std::string> names;
    // The loop runs to kMaxValues inclusive, giving one string more than the limit, so the same
    // array serves both the allowed and the refused request.
    for (int i = 0; i <= kMaxValues; ++i) names.push_back("name-" + std::to_string(i));
    std::vector<const char *> values;
    // These pointers lead into the strings of names, which must not grow or go away until the last
    // ippAddStrings has copied them.
    for (const std::string &name : names) values.push_back(name.c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", kMaxValues, nullptr,
                  values.data());
    EXPECT_EQ(requestBoundsProblem(request), "");
    // The attribute is removed first, so that the next call tests one attribute over the limit
    // rather than two of the same name.
    ippDeleteAttribute(request, ippFindAttribute(request, "requested-attributes", IPP_TAG_ZERO));
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", kMaxValues + 1, nullptr,
                  values.data());
    // The limits are spelled out in the expected texts here and below, so changing kMaxValues or
    // kMaxAttributes means changing these too.
    EXPECT_EQ(requestBoundsProblem(request), "more than 128 values in requested-attributes");
    ippDelete(request);

    request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    // ippNewRequest has already added the charset and language attributes, so the request ends up
    // with more than kMaxAttributes + 1 of them.
    for (int i = 0; i < kMaxAttributes + 1; ++i) {
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, ("x-" + std::to_string(i)).c_str(), nullptr, "a");
    }
    EXPECT_EQ(requestBoundsProblem(request), "more than 256 attributes");
    ippDelete(request);
}

}  // namespace
}  // namespace mtxapp
