// The text side of the printer's web settings: reading a value out of the printer's page
// and building the form body that its setup page takes. No Qt and no HTTP here, so that
// the fuzz build can compile this file alone.
#pragma once

#include <string>
#include <string_view>

namespace configurator {

// The address a printer answers at when it leaves the factory.
inline constexpr std::string_view kFactoryDefaultIp = "192.168.1.87";

// The four names the page is searched for, quotes included.
inline constexpr std::string_view kMacField = "name=\"MacAddress\"";
inline constexpr std::string_view kIpField = "name=\"IpAddress\"";
inline constexpr std::string_view kMaskField = "name=\"SubnetMask\"";
inline constexpr std::string_view kGatewayField = "name=\"Gateway\"";

// The value of the last "value=" that ends at or before the first FieldName in HTML (a
// quoted or bare value, up to a quote, a space, a line break or ">"), trimmed of spaces
// and control characters; empty when either is missing.
std::string ExtractValue(std::string_view HTML, std::string_view FieldName);

// The printer's own form encoding: bytes up to 0x20, from 0x7F up, and each of
// " ` # % & + / : ; < = > ? @ [ \ ] ^ _ { | } ~ become %HH (upper-case hex); every other
// byte goes unchanged.
std::string percentEncode(std::string_view text);

// MacAddress, IpAddress, SubnetMask, Gateway and setup=setup, encoded and joined by "&".
std::string setupFormBody(std::string_view MAC, std::string_view IP, std::string_view Mask, std::string_view Gateway);

// The printer took the values: an empty reply, or one that holds "POST", "SETUP" or "OK"
// in any case.
bool setupReplyAccepted(std::string_view body);

}  // namespace configurator
