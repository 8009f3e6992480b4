// The printer's web page over loopback HTTP: the settings page, the setup form that
// stores new network settings or refuses what it cannot read, and the print port that
// goes on working while the web side is busy.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "http_client.h"
#include "printer/settings_store.h"
#include "printer_host.h"
#include "server/network_page.h"

namespace vp {
namespace {

using namespace std::string_literals;
using test::httpGet;
using test::httpPost;
using test::PrinterHost;

// Setting httpPort is what turns the web page on: a host built with default options has an empty
// webAddress(), as NoWebPageUnlessAsked checks. The tests read the endpoint back from webAddress()
// and assume no port of their own.
ServerOptions withWebPage() {
    ServerOptions options;
    options.httpPort = 0;
    return options;
}

// Address, mask and gateway, in that order. All three differ from the factory values, so a field
// that was not stored shows up in a comparison.
const NetworkSettings kChanged{"10.20.30.40", "255.255.0.0", "10.20.0.1"};
// The same three values as kChanged, encoded as a browser sends them; the two must change
// together. %3A is a colon, so the MAC address decodes to the one the page shows.
const std::string kChangedForm =
    "MacAddress=02%3A4D%3A54%3A58%3A34%3A10&IpAddress=10.20.30.40&SubnetMask=255.255.0.0&Gateway=10.20.0.1&setup=setup";

// Each element is searched for as one string, so the order of the attributes and the single space
// between them are part of what is checked.
TEST(WebPage, RootPageCarriesEachValueBeforeItsName) {
    PrinterHost host(withWebPage());
    const test::HttpReply page = httpGet("http://" + host.webAddress() + "/");
    ASSERT_EQ(page.status, 200);
    for (const std::string element : {"value=\"02:4D:54:58:34:10\" name=\"MacAddress\"",
                                      "value=\"192.168.1.87\" name=\"IpAddress\"",
                                      "value=\"255.255.255.0\" name=\"SubnetMask\"",
                                      "value=\"192.168.1.1\" name=\"Gateway\""}) {
        EXPECT_NE(page.body.find(element), std::string::npos) << element;
    }
}

TEST(WebPage, SetupFormStoresTheSettingsAndAnswersOk) {
    PrinterHost host(withWebPage());
    const test::HttpReply reply = httpPost("http://" + host.webAddress() + "/setnetwork.htm", kChangedForm);
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("OK"), std::string::npos);
    // Reading the file back shows that the change was written out and is not just held by the
    // running server.
    EXPECT_EQ(loadSettings(host.settingsFile()).network, kChanged);
    EXPECT_NE(httpGet("http://" + host.webAddress()).body.find("value=\"10.20.30.40\" name=\"IpAddress\""),
              std::string::npos);
    const auto reports = host.reports();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "network settings: ip 10.20.30.40 mask 255.255.0.0 gateway 10.20.0.1"),
              reports.end());
}

// Every body is posted to the same host, so a value that slipped through from any one of them
// would still show in the checks after the loop.
TEST(WebPage, UnreadableFormIsRefusedAndChangesNothing) {
    PrinterHost host(withWebPage());
    const std::string url = "http://" + host.webAddress() + "/setnetwork.htm";
    const std::string refused[] = {
        "",
        "setup=setup",
        "IpAddress=10.0.0.2&SubnetMask=255.0.0.0",                        // no gateway
        "IpAddress=10.0.0.2&SubnetMask=255.0.0.0&Gateway=10.0.0",         // three parts
        "IpAddress=10.0.0.256&SubnetMask=255.0.0.0&Gateway=10.0.0.1",     // out of range
        "IpAddress=ten&SubnetMask=255.0.0.0&Gateway=10.0.0.1",
        "IpAddress=10.0.0.2+&SubnetMask=255.0.0.0&Gateway=10.0.0.1",      // trailing space
        "IpAddress=10.0.0.2%00x&SubnetMask=255.0.0.0&Gateway=10.0.0.1",   // NUL inside
        "IpAddress=10.0.0.2&SubnetMask=255.0.0.0&Gateway=10%2E0%2E0%2E1x",
        "IpAddress&SubnetMask=255.0.0.0&Gateway=10.0.0.1",
        std::string(9000, 'a'),
    };
    for (const std::string &body : refused) {
        const test::HttpReply reply = httpPost(url, body);
        // Two codes are accepted because the 9000-byte body may be turned away for its size (413)
        // before anything parses it as a form (400).
        EXPECT_TRUE(reply.status == 400 || reply.status == 413) << body << " -> " << reply.status;
        EXPECT_EQ(reply.body.find("OK"), std::string::npos) << body;
    }
    EXPECT_EQ(host.server().httpEndpoint(), host.webAddress());
    // A default-constructed NetworkSettings holds the factory values, so this also holds when no
    // setting was ever stored.
    EXPECT_EQ(loadSettings(host.settingsFile()).network, NetworkSettings{});
    EXPECT_NE(httpGet("http://" + host.webAddress()).body.find("value=\"192.168.1.87\""), std::string::npos);
}

// An unknown path gives 404, a known path with the wrong method 405. The refused POSTs carry a
// valid form, so the last check would notice if either had been stored.
TEST(WebPage, OtherPathsAndMethodsAreNotServed) {
    PrinterHost host(withWebPage());
    const std::string base = "http://" + host.webAddress();
    EXPECT_EQ(httpGet(base + "/index.htm").status, 404);
    EXPECT_EQ(httpPost(base + "/setup.htm", kChangedForm).status, 404);
    EXPECT_EQ(httpGet(base + "/setnetwork.htm").status, 405);
    EXPECT_EQ(httpPost(base + "/", kChangedForm).status, 405);
    EXPECT_EQ(loadSettings(host.settingsFile()).network, NetworkSettings{});
}

TEST(WebPage, NoWebPageUnlessAsked) {
    PrinterHost host;
    EXPECT_TRUE(host.webAddress().empty());
}

// A browser encodes spaces as '+' and may escape any byte.
TEST(NetworkForm, DecodesEscapesAndPlus) {
    // Escapes work with hex digits in either case, and %31%30 becomes "10". The fields may come in
    // any order, and the unknown field x does not make the form unreadable.
    const auto network = parseNetworkForm("Gateway=10%2e0%2E0%2E1&IpAddress=%31%30.0.0.2&SubnetMask=255.0.0.0&x=a+b");
    ASSERT_TRUE(network);
    EXPECT_EQ(*network, (NetworkSettings{"10.0.0.2", "255.0.0.0", "10.0.0.1"}));
    // The leading '+' becomes a space, and an address with a space in front is refused, not
    // trimmed.
    EXPECT_FALSE(parseNetworkForm("IpAddress=10.0.0.2&SubnetMask=255.0.0.0&Gateway=+10.0.0.1"));
}

// Announces a body of 100 bytes but sends five, "IpAdd", so the server is left waiting for the
// other 95. Returns the open socket, which the caller closes, or -1 when connecting or sending
// fails.
int openWebRequestThatNeverEnds(const std::string &endpoint) {
    const std::size_t colon = endpoint.rfind(':');
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(std::stoi(endpoint.substr(colon + 1))));
    inet_pton(AF_INET, endpoint.substr(0, colon).c_str(), &sa.sin_addr);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) return -1;
    const std::string head = "POST /setnetwork.htm HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nIpAdd";
    // With MSG_NOSIGNAL a connection closed by the server makes send fail; otherwise SIGPIPE would
    // end the whole test program.
    if (send(fd, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) return -1;
    return fd;
}

TEST(WebPage, PrintPortWorksWhileAWebRequestHangs) {
    PrinterHost host(withWebPage());
    const int web = openWebRequestThatNeverEnds(host.webAddress());
    ASSERT_GE(web, 0);
    const int print = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(9100);
    inet_pton(AF_INET, host.address().c_str(), &sa.sin_addr);
    ASSERT_EQ(connect(print, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    // The s suffix keeps the zero bytes: as a plain C string this would end after four of its
    // seven bytes. The length field 02 00 announces the two bytes that follow it.
    const std::string selfTest = "\x1d(A\x02\x00\x00\x02"s;
    ASSERT_EQ(send(print, selfTest.data(), selfTest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(selfTest.size()));
    EXPECT_FALSE(host.waitForPage(1).empty());
    // The first web request is still unfinished here, so this also shows that one hanging request
    // does not hold up another.
    EXPECT_EQ(httpGet("http://" + host.webAddress()).status, 200);
    close(print);
    close(web);
}

// The self-test page shows the network values, so changing them changes the page.
TEST(SelfTest, StatusPagePrintsTheNetworkSettings) {
    // Each call builds a new printer, so two results differ only through the network values.
    // Anything but exactly one page gives an empty result, which the check on the factory page
    // catches.
    auto selfTest = [](const NetworkSettings &network) {
        VirtualPrinter printer;
        printer.setNetwork(network);
        printer.feed(test::bytesOf("\x1d(A\x02\x00\x00\x02"s));
        std::vector<PrintedPage> pages = printer.takePages();
        return pages.size() == 1 ? pages[0].dots : std::vector<std::uint8_t>{};
    };
    const auto factory = selfTest(NetworkSettings{});
    ASSERT_FALSE(factory.empty());
    EXPECT_NE(factory, selfTest(kChanged));
    // Only the last part of the gateway differs from the factory values, so the gateway itself
    // must be on the page.
    EXPECT_NE(factory, selfTest(NetworkSettings{"192.168.1.87", "255.255.255.0", "192.168.1.254"}));
}

TEST(Settings, NetworkSettingsPersistAndDamagedOnesKeepFactoryValues) {
    const std::string file = "/tmp/vp-network-settings.conf";
    PrinterOptions options;
    options.settingsFile = file;
    // A file left by an earlier run would otherwise supply the starting values.
    std::remove(file.c_str());
    // This printer is a temporary, gone at the end of the statement, so the one on the next line
    // can know the values only from the file.
    VirtualPrinter(options).setNetwork(kChanged);
    EXPECT_EQ(VirtualPrinter(options).network(), kChanged);

    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next printer reads it. Each line is judged alone: the three-part address and "x" fall
    // back to the factory values, while the good mask is kept.
    std::ofstream(file) << "ip_address=10.1.1\nsubnet_mask=255.255.255.255\ngateway=x\n";
    EXPECT_EQ(VirtualPrinter(options).network(), (NetworkSettings{"192.168.1.87", "255.255.255.255", "192.168.1.1"}));
}

}  // namespace
}  // namespace vp
