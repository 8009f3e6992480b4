// ExtractValue over arbitrary pages and field names, and the setup form's percent
// encoding over the same bytes. An input "NAME\0PAGE" searches PAGE for NAME; an input
// without a NUL is a page searched for the four names the dialog reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "network_params.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

void extract(std::string_view page, std::string_view name) {
    const std::string value = configurator::ExtractValue(page, name);
    if (value.empty()) return;
    check(page.find(value) != std::string_view::npos);
    check(value.find_first_of("\n\r \">") == std::string::npos);
    for (const unsigned char edge : {static_cast<unsigned char>(value.front()), static_cast<unsigned char>(value.back())})
        check(edge > 0x20 && edge != 0x7F);
}

int hexDigit(char c) { return c >= 'A' ? c - 'A' + 10 : c - '0'; }

// Every byte comes back from its encoding, and the encoding holds no byte that needed it.
void encode(std::string_view text) {
    const std::string encoded = configurator::percentEncode(text);
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const auto c = static_cast<unsigned char>(encoded[i]);
        check(c > 0x20 && c < 0x7F);
        if (c == '%') {
            check(i + 2 < encoded.size());
            decoded += static_cast<char>(hexDigit(encoded[i + 1]) * 16 + hexDigit(encoded[i + 2]));
            i += 2;
        } else {
            check(std::string_view("\"`#&+/:;<=>?@[\\]^_{|}~").find(static_cast<char>(c)) == std::string_view::npos);
            decoded += static_cast<char>(c);
        }
    }
    check(decoded == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t nul = input.find('\0');
    if (nul != std::string_view::npos) {
        extract(input.substr(nul + 1), input.substr(0, nul));
    } else {
        for (std::string_view name : {configurator::kMacField, configurator::kIpField, configurator::kMaskField,
                                      configurator::kGatewayField})
            extract(input, name);
    }
    encode(input);
    return 0;
}
