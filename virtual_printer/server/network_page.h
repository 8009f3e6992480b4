// The printer's settings page and the form its setup page takes, as texts: no sockets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "virtual_printer/virtual_printer.h"

namespace vp {

// The page at "/": the MAC address and the three settings, each in an input whose value
// attribute stands before its name attribute, in a form that posts to /setnetwork.htm.
std::string networkPage(const NetworkSettings &network);

// The settings in an application/x-www-form-urlencoded body (IpAddress, SubnetMask and
// Gateway; MacAddress and setup are ignored); nothing when one is missing or is not a
// dotted IPv4 address.
std::optional<NetworkSettings> parseNetworkForm(std::string_view body);

}  // namespace vp
