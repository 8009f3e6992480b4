/*
 * Handles the text of the printer's web settings with functions that share no state and depend
 * only on their arguments. ExtractValue serves the read, searching backwards from a field's name
 * to its value. setupFormBody serves the post, passing names and values through percentEncode, and
 * setupReplyAccepted judges the answer.
 */
#include "network_params.h"

#include <algorithm>
#include <array>

namespace configurator {
namespace {

constexpr std::string_view kValueAttribute = "value=";
constexpr std::string_view kValueEnds = "\n\r \">";
constexpr std::string_view kEncodedPunctuation = "\"`#%&+/:;<=>?@[\\]^_{|}~";

bool isSpaceOrControl(unsigned char c) { return c <= 0x20 || c == 0x7F; }

bool needsEncoding(unsigned char c) {
    return c <= 0x20 || c >= 0x7F || kEncodedPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpaceOrControl(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && isSpaceOrControl(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string ExtractValue(std::string_view HTML, std::string_view FieldName) {
    const std::size_t start = HTML.find(FieldName);
    if (start == std::string_view::npos) return {};
    // "value=" may end on the field name's first character, not after it.
    const std::size_t lastStartAllowed = start + 1;
    // A name found at positions 0 to 4 leaves no room for "value=". Without this test the unsigned
    // subtraction below would wrap round and let rfind search the whole page.
    if (lastStartAllowed < kValueAttribute.size()) return {};
    std::size_t valuePos = HTML.rfind(kValueAttribute, lastStartAllowed - kValueAttribute.size());
    if (valuePos == std::string_view::npos) return {};
    valuePos += kValueAttribute.size();
    if (valuePos < HTML.size() && HTML[valuePos] == '"') ++valuePos;
    std::size_t endPos = valuePos;
    while (endPos < HTML.size() && kValueEnds.find(HTML[endPos]) == std::string_view::npos) ++endPos;
    // A value with no end mark runs to the end of the page. Trimming still matters for characters
    // such as tabs, which do not end a value.
    return std::string(trimmed(HTML.substr(valuePos, endPos - valuePos)));
}

// The unsigned byte keeps both table indexes between 0 and 15. A colon, 0x3A, splits into 3 and 10
// and becomes %3A; a space becomes %20, not a plus sign.
std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEncoding(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string setupFormBody(std::string_view MAC, std::string_view IP, std::string_view Mask, std::string_view Gateway) {
    const std::array<std::pair<std::string_view, std::string_view>, 5> fields{{
        {"MacAddress", MAC},
        {"IpAddress", IP},
        {"SubnetMask", Mask},
        {"Gateway", Gateway},
        {"setup", "setup"},
    }};
    std::string body;
    for (const auto &[name, value] : fields) {
        if (!body.empty()) body += '&';
        body += percentEncode(name);
        body += '=';
        body += percentEncode(value);
    }
    return body;
}

bool setupReplyAccepted(std::string_view body) {
    if (body.empty()) return true;
    // Only a to z are changed, so the result does not depend on the locale: "Setup" becomes
    // "SETUP" and matches.
    std::string upper(body);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    for (std::string_view word : {"POST", "SETUP", "OK"}) {
        if (upper.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace configurator
