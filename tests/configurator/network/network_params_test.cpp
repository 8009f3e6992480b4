// The text routines of the network dialog: a value out of the printer's page, the
// printer's own percent encoding byte by byte, the setup form body and the reply rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "network_params.h"

namespace configurator {
namespace {

using namespace std::string_literals;

// The field holds the literal text to look for, quotes included, such as name="IpAddress". An
// empty value is expected both when nothing is found and when the value found is empty, so the
// rows cannot tell the two apart.
struct PageCase {
    const char *what;
    std::string page;
    std::string field;
    std::string value;
};

// The rows describe a search backwards: find the first occurrence of the name, go back to the
// nearest value= before it, then read forward to a quote, space, >, CR or LF. So value=1.2"3 gives
// 1.2, and a name that stands before its own value picks up the value of an earlier element, or
// nothing.
TEST(ExtractValue, FindsTheValueBeforeTheName) {
    // The overlap rows count characters: in value=abc the text =abc is found at index 5, where
    // value= also ends, and one shared character is allowed. The text e=abc is found at index 4,
    // shares two and gives nothing. In the control character row the literal is split after \x01,
    // because the escape would otherwise take the digit that follows as part of its number.
    const PageCase cases[] = {
        {"quoted", R"(<input type="text" value="192.168.1.87" name="IpAddress">)", "name=\"IpAddress\"", "192.168.1.87"},
        {"bare, then a space", R"(<input value=10.0.0.1 name="Gateway">)", "name=\"Gateway\"", "10.0.0.1"},
        {"bare, then >", R"(<input value=255.0.0.0>name="SubnetMask")", "name=\"SubnetMask\"", "255.0.0.0"},
        {"the nearest value= before the name",
         R"(<input value="1.1.1.1" name="IpAddress"><input value="2.2.2.2" name="SubnetMask">)", "name=\"SubnetMask\"",
         "2.2.2.2"},
        {"first occurrence of the name", R"(value="a" name="Gateway" value="b" name="Gateway")", "name=\"Gateway\"", "a"},
        {"name before value: an earlier element's value",
         R"(<input value="1.1.1.1" name="IpAddress"><input name="Gateway" value="9.9.9.9">)", "name=\"Gateway\"",
         "1.1.1.1"},
        {"name before value and nothing earlier", R"(<input name="Gateway" value="9.9.9.9">)", "name=\"Gateway\"", ""},
        {"missing name", R"(<input value="1.1.1.1" name="IpAddress">)", "name=\"MacAddress\"", ""},
        {"name without quotes does not match", R"(<input value="1.1.1.1" name=IpAddress>)", "name=\"IpAddress\"", ""},
        {"case counts", R"(<input value="1.1.1.1" name="ipaddress">)", "name=\"IpAddress\"", ""},
        {"missing value=", R"(<input type="text" name="IpAddress">)", "name=\"IpAddress\"", ""},
        {"VALUE= in capitals is not value=", R"(<input VALUE="1.1.1.1" name="IpAddress">)", "name=\"IpAddress\"", ""},
        {"empty quoted value", R"(<input value="" name="IpAddress">)", "name=\"IpAddress\"", ""},
        {"value ends at a line feed", "<input value=\"1.2.3.4\nx\" name=\"IpAddress\">", "name=\"IpAddress\"", "1.2.3.4"},
        {"value ends at a carriage return", "<input value=1.2.3.4\rx name=\"IpAddress\">", "name=\"IpAddress\"", "1.2.3.4"},
        {"value ends at a quote", R"(<input value=1.2"3 name="IpAddress">)", "name=\"IpAddress\"", "1.2"},
        {"a space right after the quote ends it", R"(<input value=" 1.2.3.4" name="IpAddress">)", "name=\"IpAddress\"", ""},
        {"tabs and control characters trimmed", "<input value=\"\t\x01" "1.2.3.4\x7f\t\" name=\"IpAddress\">",
         "name=\"IpAddress\"", "1.2.3.4"},
        {"inner control characters kept", "<input value=\"1.2\t3.4\" name=\"IpAddress\">", "name=\"IpAddress\"",
         "1.2\t3.4"},
        {"value= at the very end of the page", "x value=", "=", ""},
        {"a lone quote at the end", "x value=\"", "=\"", ""},
        {"value= may end on the name's first character", "value=abc", "=abc", "abc"},
        {"but not overlap it further", "value=abc", "e=abc", ""},
        {"empty page", "", "name=\"IpAddress\"", ""},
        {"empty field name", "value=1 x", "", ""},
        {"bytes above 0x7F kept", "value=\"\xc3\xa9t\xc3\xa9\" name=\"Gateway\"", "name=\"Gateway\"", "\xc3\xa9t\xc3\xa9"},
    };
    for (const PageCase &c : cases) EXPECT_EQ(ExtractValue(c.page, c.field), c.value) << c.what;
}

// The set is checked twice: first each listed character must be encoded, then all 256 byte values
// must follow the rule, so that nothing outside the set is encoded by mistake.
TEST(PercentEncode, EncodesExactlyThePrintersSet) {
    const std::string encoded = "\"`#%&+/:;<=>?@[\\]^_{|}~";
    for (const char c : encoded) {
        // Four characters hold the percent sign, two hex digits and the terminating zero.
        char expected[4];
        std::snprintf(expected, sizeof expected, "%%%02X", static_cast<unsigned char>(c));
        EXPECT_EQ(percentEncode(std::string(1, c)), expected) << c;
    }
    // The counter is an int because an 8-bit one would wrap to 0 and never reach 256.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        // Space counts as a control here and becomes %20, not a plus sign. DEL and everything
        // above it are encoded too.
        const bool controlOrHigh = byte <= 0x20 || byte >= 0x7F;
        // Byte 0 is not found in the list, since a std::string search does not see the terminator;
        // the control range covers it.
        const bool listed = encoded.find(static_cast<char>(byte)) != std::string::npos;
        char expected[4];
        std::snprintf(expected, sizeof expected, "%%%02X", byte);
        EXPECT_EQ(percentEncode(one), controlOrHigh || listed ? std::string(expected) : one) << byte;
    }
    // Hyphen and dot stay as they are while underscore and tilde are encoded, so a standard URL
    // encoder cannot replace this routine.
    const std::string unchanged = "ABCXYZabcxyz0123456789-.!$'()*,";
    EXPECT_EQ(percentEncode(unchanged), unchanged);
    EXPECT_EQ(percentEncode("00:1A:2B:3C:4D:5E"), "00%3A1A%3A2B%3A3C%3A4D%3A5E");
    // The two UTF-8 bytes of one letter are encoded separately, as %C3%A9.
    EXPECT_EQ(percentEncode("a b\x7f\xc3\xa9~_"), "a%20b%7F%C3%A9%7E%5F");
    EXPECT_EQ(percentEncode(""), "");
}

// The & and = between fields stay raw while those inside a value are encoded, so a value such as
// a&b=c cannot start another field. The closing setup=setup is constant and takes no argument.
TEST(SetupFormBody, FiveFieldsInOrderEachEncoded) {
    EXPECT_EQ(setupFormBody("00:1A:2B:3C:4D:5E", "192.168.1.50", "255.255.255.0", "192.168.1.1"),
              "MacAddress=00%3A1A%3A2B%3A3C%3A4D%3A5E&IpAddress=192.168.1.50&SubnetMask=255.255.255.0"
              "&Gateway=192.168.1.1&setup=setup");
    EXPECT_EQ(setupFormBody("", "", "", ""), "MacAddress=&IpAddress=&SubnetMask=&Gateway=&setup=setup");
    EXPECT_EQ(setupFormBody("*", "a&b=c", "x y", "GW_1~"),
              "MacAddress=*&IpAddress=a%26b%3Dc&SubnetMask=x%20y&Gateway=GW%5F1%7E&setup=setup");
}

// A reply passes when it is empty or contains ok, post or setup anywhere, which is why token
// passes. A single space is not empty and fails.
TEST(SetupReply, EmptyOrAWordOfSuccessInAnyCase) {
    // The s suffix keeps the zero byte as a body of length one; as a plain C string it would be
    // empty and so be accepted.
    const std::pair<std::string, bool> cases[] = {
        {"", true},         {"ok", true},          {"OK", true},      {"Ok\r\n", true},
        {"post", true},     {"<b>PoSt</b>", true}, {"setup", true},   {"SETUP done", true},
        {"token", true},    {"ERRO", false},       {"Bad request\n", false},
        {" ", false},       {"o k", false},        {"\0"s, false},    {"Not found", false},
    };
    for (const auto &[body, accepted] : cases) EXPECT_EQ(setupReplyAccepted(body), accepted) << body;
}

}  // namespace
}  // namespace configurator
