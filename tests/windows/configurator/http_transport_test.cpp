// The network dialog's HTTP routines on WinHTTP against scripted servers on loopback: the
// read's address, the status-200 rule and the redirect that is not followed; the post's
// address, header and percent-encoded form body, its reply rule whatever the status, a
// refused connection with its line on standard output, and a silent printer given up on.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "network_http.h"
#include "scripted_http_server.h"

namespace configurator::test {
namespace {

// The values sit in the page in different forms: value comes before name in the inputs, and the
// subnet mask has no quotes. The 404 and 302 cases carry this same page, so empty results there
// show that the status decided and not a lack of values.
const std::string kPage =
    "<form><input value=\"00:1A:2B:3C:4D:5E\" name=\"MacAddress\"><input value=\"10.0.0.5\" name=\"IpAddress\">"
    "<input value=255.255.255.0 name=\"SubnetMask\"><input value=\"gw.local\" name=\"Gateway\"></form>";

// A request without a line break comes back whole, since substr takes npos as "to the end".
std::string requestLine(const std::string &request) { return request.substr(0, request.find("\r\n")); }

// The 4 skips the blank line's own "\r\n\r\n". A request that never ended its headers gives an
// empty body instead of a wrong slice.
std::string bodyOf(const std::string &request) {
    const std::size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

struct ReadCase {
    const char *name;
    ScriptedReply reply;
    std::string path;  // after the address, as typed
    std::string requestLine;
    NetworkParams expected;
};

// Google Test prints a parameter through this operator, so a failure names the case instead of
// dumping the bytes of the struct.
std::ostream &operator<<(std::ostream &out, const ReadCase &c) { return out << c.name; }

class Read : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Read, TakesTheValuesOnlyFromAPageThatCameWith200) {
    ScriptedHttpServer server({GetParam().reply});
    ASSERT_FALSE(server.address().empty());
    // The path is glued to the address as a user would type it. With an empty path the request
    // must still ask for "/".
    const NetworkParams params = GetNetworkParams(server.address() + GetParam().path);
    EXPECT_EQ(params.MAC, GetParam().expected.MAC);
    EXPECT_EQ(params.IP, GetParam().expected.IP);
    EXPECT_EQ(params.Mask, GetParam().expected.Mask);
    EXPECT_EQ(params.Gateway, GetParam().expected.Gateway);
    const auto requests = server.requests();
    // This stops the test before requests[0] is touched when nothing arrived, and also fails if
    // the routine asked this server twice.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requestLine(requests[0]), GetParam().requestLine);
}

// The two cases with status 200 expect all four values, and the 404 and the 302 expect none. The
// redirect points at port 1 of loopback, not at the scripted server.
INSTANTIATE_TEST_SUITE_P(
    WinHttp, Read,
    ::testing::Values(
        ReadCase{"RootPage", {"HTTP/1.1 200 OK\r\nContent-Type: text/html", kPage}, "", "GET / HTTP/1.1",
                 {"00:1A:2B:3C:4D:5E", "10.0.0.5", "255.255.255.0", "gw.local"}},
        ReadCase{"TypedPath", {"HTTP/1.1 200 OK", kPage}, "/status.htm", "GET /status.htm HTTP/1.1",
                 {"00:1A:2B:3C:4D:5E", "10.0.0.5", "255.255.255.0", "gw.local"}},
        ReadCase{"NotFound", {"HTTP/1.1 404 Not Found", kPage}, "", "GET / HTTP/1.1", {}},
        ReadCase{"RedirectNotFollowed", {"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/", kPage}, "",
                 "GET / HTTP/1.1", {}}),
    [](const ::testing::TestParamInfo<ReadCase> &testCase) { return std::string(testCase.param.name); });

struct SaveCase {
    const char *name;
    ScriptedReply reply;
    bool accepted;
};

std::ostream &operator<<(std::ostream &out, const SaveCase &c) { return out << c.name; }

class Save : public ::testing::TestWithParam<SaveCase> {};

// The arguments go in as plain text and must come out encoded, in one request, whatever the reply
// says. Only the boolean result differs from case to case.
TEST_P(Save, PostsTheEncodedFormAndTheReplyBodyDecides) {
    ScriptedHttpServer server({GetParam().reply});
    ASSERT_FALSE(server.address().empty());
    EXPECT_EQ(SetNetworkParams(server.address(), "00:1A:2B:3C:4D:5E", "10.0.0.9", "255.255.0.0", "10.0.0.1"),
              GetParam().accepted);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requestLine(requests[0]), "POST /setnetwork.htm HTTP/1.1");
    EXPECT_NE(requests[0].find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos)
        << requests[0];
    EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
    // Each colon of the MAC becomes %3A while the dots of the addresses stay as they are. The
    // comparison is exact, so the order of the fields and the closing setup=setup count too.
    EXPECT_EQ(bodyOf(requests[0]),
              "MacAddress=00%3A1A%3A2B%3A3C%3A4D%3A5E&IpAddress=10.0.0.9&SubnetMask=255.255.0.0&Gateway=10.0.0.1"
              "&setup=setup");
}

// "OK" in either case, an empty body and a body containing "Post" are accepted, even with status
// 500 for "ok". "denied" is refused although its status is 200.
INSTANTIATE_TEST_SUITE_P(WinHttp, Save,
                         ::testing::Values(SaveCase{"Ok", {"HTTP/1.1 200 OK", "OK"}, true},
                                           SaveCase{"EmptyBody", {"HTTP/1.1 200 OK", ""}, true},
                                           SaveCase{"LowerCaseOkWithAnErrorStatus", {"HTTP/1.1 500 Oops", "ok"}, true},
                                           SaveCase{"PostInAnyCase", {"HTTP/1.1 200 OK", "<p>Post done</p>"}, true},
                                           SaveCase{"Refused", {"HTTP/1.1 200 OK", "denied"}, false}),
                         [](const ::testing::TestParamInfo<SaveCase> &testCase) {
                             return std::string(testCase.param.name);
                         });

TEST(SaveFailure, NoConnection_WritesWhyAndFails) {
    std::string address;
    {
        // The server lives only in this inner scope. Its address is copied out first, so the post
        // below goes to a port whose server has already gone.
        ScriptedHttpServer closed(std::vector<ScriptedReply>{});
        address = closed.address();
    }
    ASSERT_FALSE(address.empty());
    std::ostringstream out;
    // The buffer of std::cout is swapped only around the call. It must be put back before `out` is
    // destroyed, or later output would go to a dead buffer.
    std::streambuf *const standardOutput = std::cout.rdbuf(out.rdbuf());
    const bool saved = SetNetworkParams(address, "m", "i", "s", "g");
    std::cout.rdbuf(standardOutput);
    EXPECT_FALSE(saved);
    // rfind with position 0 matches only at the start, so this is a "begins with" check. The size
    // check after it demands more than the prefix and a line break, which means a reason was
    // written.
    EXPECT_EQ(out.str().rfind("Falha ao enviar parâmetros: ", 0), 0u) << out.str();
    EXPECT_GT(out.str().size(), std::string("Falha ao enviar parâmetros: \n").size());
}

TEST(ReadFailure, SilentPrinter_IsGivenUpOnWithEmptyValues) {
    ScriptedHttpServer server(std::vector<ScriptedReply>{ScriptedReply{"", ""}});
    ASSERT_FALSE(server.address().empty());
    // Nothing in the test limits the wait. It ends only because GetNetworkParams gives up by
    // itself.
    const NetworkParams params = GetNetworkParams(server.address());
    EXPECT_EQ(params.MAC, "");
    EXPECT_EQ(params.Gateway, "");
}

}  // namespace
}  // namespace configurator::test
