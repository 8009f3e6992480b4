/*
 * Reads and writes the printer's settings as text by walking three tables that pair a key with a
 * member pointer. Loading and saving use the same tables, so a new row makes a field both read and
 * written. Texts are escaped on the way out and unescaped on the way in, while network addresses
 * must pass isDottedIpv4 before they are taken over from the file.
 */
#include "printer/settings_store.h"

#include <arpa/inet.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vp {
namespace {

struct NumberKey {
    const char *key;
    int PrinterSettings::*field;
};

// The key strings are the file format: after a rename, the line in an existing file matches
// nothing and the field keeps its factory value.
constexpr NumberKey kNumberKeys[] = {
    {"usb_class", &PrinterSettings::usbClass},
    {"buzzer", &PrinterSettings::buzzer},
    {"speed", &PrinterSettings::speed},
    {"reprint", &PrinterSettings::reprint},
    {"near_end_sensor", &PrinterSettings::nearEndSensor},
    {"default_font", &PrinterSettings::defaultFont},
    {"density", &PrinterSettings::density},
    {"language", &PrinterSettings::language},
};

struct TextKey {
    const char *key;
    std::string PrinterSettings::*field;
};

constexpr TextKey kTextKeys[] = {
    {"maker", &PrinterSettings::maker},
    {"model", &PrinterSettings::model},
};

struct NetworkKey {
    const char *key;
    std::string NetworkSettings::*field;
};

constexpr NetworkKey kNetworkKeys[] = {
    {"ip_address", &NetworkSettings::ipAddress},
    {"subnet_mask", &NetworkSettings::subnetMask},
    {"gateway", &NetworkSettings::gateway},
};

// Names are raw bytes from the wire: anything outside printable ASCII is written as \xHH.
std::string escape(const std::string &text) {
    std::string out;
    // The unsigned type matters: a signed byte 0xE4 would be widened to a negative number and
    // print as eight hex digits.
    for (unsigned char c : text) {
        // The backslash is escaped too, so unescape can tell it from the start of a code: a\b is
        // stored as a\x5Cb. A newline becomes \x0A, which keeps the value on one line.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string unescape(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the x, so a cut-off \x4 at the end is copied as it stands.
        // When no hex digit follows, stoi throws and loadSettings skips the value.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

bool isDottedIpv4(const std::string &text) {
    in_addr address{};
    // A decoded %00 must not cut the text short for inet_pton.
    return text.find('\0') == std::string::npos && inet_pton(AF_INET, text.c_str(), &address) == 1;
}

PrinterSettings loadSettings(const std::string &path) {
    PrinterSettings settings;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The first equals sign splits the line, so a value may contain more of them. When a key
        // occurs twice, the later usable line wins.
        std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        try {
            for (const NumberKey &entry : kNumberKeys) {
                // Values are cut to one byte, so 300 is read as 44. If stoi throws, the assignment
                // does not take place.
                if (key == entry.key) settings.*entry.field = std::stoi(value) & 0xff;
            }
            for (const TextKey &entry : kTextKeys) {
                if (key == entry.key) settings.*entry.field = unescape(value);
            }
            for (const NetworkKey &entry : kNetworkKeys) {
                if (key == entry.key && isDottedIpv4(value)) settings.network.*entry.field = value;
            }
        } catch (const std::exception &) {
            // A damaged value keeps its factory setting.
        }
    }
    return settings;
}

bool saveSettings(const std::string &path, const PrinterSettings &settings) {
    std::ostringstream text;
    for (const NumberKey &entry : kNumberKeys) text << entry.key << '=' << settings.*entry.field << '\n';
    for (const TextKey &entry : kTextKeys) text << entry.key << '=' << escape(settings.*entry.field) << '\n';
    for (const NetworkKey &entry : kNetworkKeys) text << entry.key << '=' << escape(settings.network.*entry.field) << '\n';
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text.str();
        // The old file is replaced after a successful flush; on failure it is left as it was. The
        // block closes the stream before the rename.
        if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace vp
