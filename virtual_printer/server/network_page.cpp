/*
 * Builds the printer's network settings page as HTML and reads the form that comes back from it. A
 * posted body is cut into pairs, each name and value is decoded, and the three addresses are then
 * looked up and checked. The field names in the page and in the parser must stay the same, or a
 * posted form is refused.
 */
#include "server/network_page.h"

#include <microhttpd.h>

#include <map>

#include "printer/settings_store.h"

namespace vp {
namespace {

// The extra text goes in directly after the closing quote of the name, so it must bring its own
// leading space, as " readonly" does.
std::string input(std::string_view value, std::string_view name, std::string_view extra = {}) {
    std::string html = "<input type=\"text\" value=\"";
    html += value;
    html += "\" name=\"";
    html += name;
    html += '"';
    html += extra;
    html += '>';
    return html;
}

std::string row(std::string_view label, const std::string &field) {
    return "<tr><td>" + std::string(label) + "</td><td>" + field + "</td></tr>\n";
}

// '+' is a space in a form; MHD decodes the %HH escapes.
std::string formDecoded(std::string_view text) {
    std::string decoded(text);
    // Plus signs go first, so that an escaped one survives: "a%2Bb+c" becomes "a+b c".
    for (char &c : decoded) {
        if (c == '+') c = ' ';
    }
    // Decoding happens in place and returns the new length; the resize cuts off what is left of
    // the longer text.
    decoded.resize(MHD_http_unescape(decoded.data()));
    return decoded;
}

std::map<std::string, std::string> formFields(std::string_view body) {
    std::map<std::string, std::string> fields;
    while (!body.empty()) {
        const std::size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        // The body is split before it is decoded, so an escaped & or = stays part of its value.
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) continue;
        // With a repeated name emplace keeps the first value: "Gateway=a&Gateway=b" gives a.
        fields.emplace(formDecoded(pair.substr(0, equals)), formDecoded(pair.substr(equals + 1)));
    }
    return fields;
}

}  // namespace

std::string networkPage(const NetworkSettings &network) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>MTX-R410 Network</title></head>\n<body>\n"
           "<h1>MTX-R410 Ethernet</h1>\n<form method=\"post\" action=\"/setnetwork.htm\">\n<table>\n" +
           row("MAC", input(kMacAddress, "MacAddress", " readonly")) + row("IP", input(network.ipAddress, "IpAddress")) +
           row("Mask", input(network.subnetMask, "SubnetMask")) + row("Gateway", input(network.gateway, "Gateway")) +
           "</table>\n<input type=\"submit\" value=\"setup\" name=\"setup\">\n</form>\n</body></html>\n";
}

std::optional<NetworkSettings> parseNetworkForm(std::string_view body) {
    const std::map<std::string, std::string> fields = formFields(body);
    NetworkSettings network;
    const std::pair<const char *, std::string NetworkSettings::*> wanted[] = {
        {"IpAddress", &NetworkSettings::ipAddress},
        {"SubnetMask", &NetworkSettings::subnetMask},
        {"Gateway", &NetworkSettings::gateway},
    };
    // All or nothing: one bad address discards the whole form, so the caller never gets a
    // half-filled setting.
    for (const auto &[name, field] : wanted) {
        const auto found = fields.find(name);
        if (found == fields.end() || !isDottedIpv4(found->second)) return std::nullopt;
        network.*field = found->second;
    }
    return network;
}

}  // namespace vp
