/*
 * Parses one control line, applies it to the printer and builds the reply text. Commands that only
 * read or only set a reply flag are answered first; the rest name one part of the simulated state
 * and take exactly one value. A change is made on a copy of the status, which is then handed back
 * whole. The same table drives both the parsing of the on/off commands and the status text, so the
 * two use the same words.
 */
#include "server/control_protocol.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <vector>

namespace vp {
namespace {

// The member pointer lets one loop read or write whichever flag the entry stands for, so a new
// on/off command needs a table row and a mention in the help text.
struct Switch {
    std::string_view name;
    std::string_view onWord;
    std::string_view offWord;
    bool SimulatedStatus::*field;
};

// The order here is also the order of the fields in describeStatus.
constexpr Switch kSwitches[] = {
    {"drawer", "open", "close", &SimulatedStatus::drawerOpen},
    {"cover", "open", "close", &SimulatedStatus::coverOpen},
    {"cutter-error", "on", "off", &SimulatedStatus::cutterError},
    {"recoverable-error", "on", "off", &SimulatedStatus::recoverableError},
    {"unrecoverable-error", "on", "off", &SimulatedStatus::unrecoverableError},
};

constexpr std::string_view kHelp =
    "ok commands: status, drawer open|close, cover open|close, paper ok|near-end|out, cutter-error on|off, "
    "recoverable-error on|off, unrecoverable-error on|off, settings, flush, quit";

// Splits at whitespace of any kind, so the carriage return of a CRLF line end drops out too.
std::vector<std::string> words(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

const char *paperName(PaperState paper) {
    switch (paper) {
        case PaperState::NearEnd: return "near-end";
        case PaperState::Out: return "out";
        default: return "ok";
    }
}

}  // namespace

std::string describeStatus(const SimulatedStatus &status) {
    std::string text;
    for (const Switch &entry : kSwitches) {
        // Gives for example "drawer=close cover=open ", each pair with a trailing space, so that
        // the paper state can follow directly.
        text += std::string(entry.name) + '=' + std::string(status.*entry.field ? entry.onWord : entry.offWord) + ' ';
    }
    return text + "paper=" + paperName(status.paper);
}

ControlReply runControlCommand(VirtualPrinter &printer, std::string_view line) {
    std::vector<std::string> w = words(line);
    if (w.empty()) return {"error: empty command"};
    const std::string &command = w[0];
    if (command == "help") return {std::string(kHelp)};
    if (command == "status") return {"ok " + describeStatus(printer.status())};
    // The flags only ask: the caller ends the receipt or stops the server after sending the text.
    if (command == "flush") return {"ok", true};
    if (command == "quit") return {"ok", false, true};
    if (command == "settings") {
        const PrinterSettings &s = printer.settings();
        std::ostringstream text;
        text << "ok maker=" << s.maker << " model=" << s.model << " usb_class=" << s.usbClass << " buzzer=" << s.buzzer
             << " speed=" << s.speed << " reprint=" << s.reprint << " near_end_sensor=" << s.nearEndSensor
             << " default_font=" << s.defaultFont << " density=" << s.density << " language=" << s.language;
        const NetworkSettings network = printer.network();
        text << " mac_address=" << kMacAddress << " ip_address=" << network.ipAddress
             << " subnet_mask=" << network.subnetMask << " gateway=" << network.gateway;
        return {text.str()};
    }
    // The name is checked before the number of words, so a mistyped command is reported as unknown
    // and not as lacking a value.
    const bool isSwitch = std::any_of(std::begin(kSwitches), std::end(kSwitches), [&](const Switch &entry) { return command == entry.name; });
    if (!isSwitch && command != "paper") return {"error: unknown command " + command + " (try help)"};
    if (w.size() != 2) return {"error: " + command + " needs one value (try help)"};
    const std::string &value = w[1];
    SimulatedStatus status = printer.status();
    if (command == "paper") {
        if (value == "ok") status.paper = PaperState::Ok;
        else if (value == "near-end") status.paper = PaperState::NearEnd;
        else if (value == "out") status.paper = PaperState::Out;
        else return {"error: paper takes ok, near-end or out"};
        printer.setStatus(status);
        return {"ok " + describeStatus(printer.status())};
    }
    for (const Switch &entry : kSwitches) {
        if (command != entry.name) continue;
        if (value != entry.onWord && value != entry.offWord) {
            return {"error: " + command + " takes " + std::string(entry.onWord) + " or " + std::string(entry.offWord)};
        }
        // The value is one of the two words by now, so anything but onWord means offWord.
        status.*entry.field = value == entry.onWord;
        printer.setStatus(status);
        return {"ok " + describeStatus(printer.status())};
    }
    return {"error: unknown command " + command};
}

}  // namespace vp
