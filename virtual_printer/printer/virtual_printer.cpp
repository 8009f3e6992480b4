/*
 * Runs input bytes through the decoder and applies each resulting command to the receipt, a label
 * interpreter, the settings or the simulated state, gathering replies and finished pages on the
 * way. A second copy of the input waits until each command's length claims its share as the raw
 * bytes of the page in progress. Transcript and raw bytes pile up until a page takes them or an
 * empty receipt drops them. The drawer's closing is worked out whenever the state is read, so no
 * timer runs. The mutex covers the settings; everything else relies on the caller using one
 * thread.
 */
#include "virtual_printer/virtual_printer.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "decoder/decoder.h"
#include "decoder/label_syntax.h"
#include "model/code_pages.h"
#include "model/label_interpreters.h"
#include "printer/receipt_printer.h"
#include "printer/settings_store.h"
#include "printer/status_bytes.h"
#include "render/renderer.h"

namespace vp {
namespace {

// A receipt longer than two metres ends there, as if cut.
constexpr int kMaxReceiptDots = 16000;

const char *const kBuzzerNames[] = {"off", "on", "on errors"};
const char *const kSpeedNames[] = {"140 mm/s", "200 mm/s", "180 mm/s"};
const char *const kDensityNames[] = {"low", "medium", "high"};

// N comes from the array itself, so a name added to a table widens the range by itself. With three
// names, value 2 gives the last one and 3 gives "unknown".
template <std::size_t N>
const char *nameOf(const char *const (&names)[N], int value) {
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[value] : "unknown";
}

std::string asText(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

FontId fontOf(const PrinterSettings &settings) { return settings.defaultFont == 1 ? FontId::B : FontId::A; }

}  // namespace

struct VirtualPrinter::Impl {
    // What a command leaves for run() to do once its transcript line is written. Ending the page
    // inside handle() for a cut would leave the cut's own line to the next page.
    struct Outcome {
        std::string note;
        bool endReceipt = false;
        std::optional<Page> label;
    };

    // Members are initialised in the order of their declaration, not of this list. The options
    // must stay declared ahead of the settings, status and renderer, and the settings ahead of the
    // receipt, because each initialiser reads the earlier member.
    explicit Impl(PrinterOptions opts)
        : options(std::move(opts)),
          settings(options.settingsFile.empty() ? PrinterSettings{} : loadSettings(options.settingsFile)),
          status(options.status),
          renderer(options.fontDir.empty() ? defaultFontDir() : options.fontDir),
          receipt(fontOf(settings)) {}

    Clock::time_point now() const { return options.now ? options.now() : Clock::now(); }

    // The stored flag stays true after the delay; just the returned copy shows the drawer shut.
    // With the default 3000 ms, a pulse reads as open at 2999 ms and as shut at 3000 ms. Without
    // an opening time the drawer never times out. Answers to the host must therefore use this, not
    // the status field.
    SimulatedStatus currentStatus() const {
        SimulatedStatus current = status;
        if (current.drawerOpen && drawerOpenedAt && options.drawerCloseDelay.count() > 0 &&
            now() - *drawerOpenedAt >= options.drawerCloseDelay) {
            current.drawerOpen = false;
        }
        return current;
    }

    void openDrawer() {
        status.drawerOpen = true;
        drawerOpenedAt = now();
    }

    // Moves the next command's bytes to the current page. If the command is longer than what has
    // arrived, the shortfall becomes a debt that feed() pays from later input: length 10 with 6
    // bytes waiting moves 6 and owes 4. Advancing an offset spares shifting the buffer for each
    // command; run() erases the used part once.
    void takeRaw(std::size_t length) {
        std::size_t available = unassigned.size() - unassignedOffset;
        std::size_t n = std::min(length, available);
        auto begin = unassigned.begin() + static_cast<std::ptrdiff_t>(unassignedOffset);
        raw.insert(raw.end(), begin, begin + static_cast<std::ptrdiff_t>(n));
        unassignedOffset += n;
        rawDebt += length - n;
    }

    // For each command the raw bytes are claimed first and the transcript line is added before a
    // page is finished, so a cut's page holds both the bytes and the line of the cut.
    Bytes run(std::vector<Command> commands) {
        Bytes replies;
        for (const Command &command : commands) {
            takeRaw(command.length);
            Outcome outcome = handle(command, replies);
            std::string line = describe(command);
            if (!outcome.note.empty()) line += " -- " + outcome.note;
            transcript.push_back(std::move(line));
            // Checked after each whole command, so a receipt may overshoot the limit by what one
            // command feeds. Exactly 16000 dots still passes.
            if (receipt.model().height() > kMaxReceiptDots) {
                transcript.push_back("receipt ended at its length limit");
                outcome.endReceipt = true;
            }
            if (outcome.endReceipt) finishReceipt();
            if (outcome.label) finishPage(*outcome.label);
        }
        // What remains belongs to a command the decoder is still waiting to complete. The offset
        // must return to zero together with the erase, or the next command would claim bytes too
        // far on.
        unassigned.erase(unassigned.begin(), unassigned.begin() + static_cast<std::ptrdiff_t>(unassignedOffset));
        unassignedOffset = 0;
        return replies;
    }

    void finishReceipt() {
        // The height is added before takePage() ends the receipt, so paperFed() keeps this paper
        // in its total.
        fedBeforePage += receipt.model().height();
        Page page = receipt.model().takePage();
        // Input that drew nothing, such as status queries or mode changes followed by a cut, makes
        // no page. Its lines and bytes are dropped so that they don't turn up in the next page,
        // though any paper it fed stays counted.
        if (page.elements.empty()) {
            transcript.clear();
            raw.clear();
            return;
        }
        finishPage(page);
    }

    void finishPage(const Page &page) {
        Bitmap image = renderer.render(page);
        PrintedPage printed;
        printed.kind = page.kind == Page::Kind::Label ? PrintedPage::Kind::Label : PrintedPage::Kind::Receipt;
        printed.width = image.width;
        printed.height = image.height;
        printed.dots = std::move(image.dots);
        printed.transcript = std::move(transcript);
        printed.raw = std::move(raw);
        // A moved-from vector has no specified content, so both are cleared before the next page
        // starts filling them.
        transcript.clear();
        raw.clear();
        pages.push_back(std::move(printed));
    }

    // Writes to the settings, and every read from another thread, hold settingsMutex: the
    // web page changes the network part and saves the file from its own thread.
    void changeSetting(int PrinterSettings::*field, std::uint8_t value) {
        std::lock_guard lock(settingsMutex);
        settings.*field = value;
        if (field == &PrinterSettings::defaultFont) receipt.model().setDefaultFont(fontOf(settings));
        persist();
    }

    void changeText(std::string PrinterSettings::*field, std::string value) {
        std::lock_guard lock(settingsMutex);
        settings.*field = std::move(value);
        persist();
    }

    // Returns a copy made under the lock, so the caller can read the texts after another thread
    // has replaced them.
    NetworkSettings network() const {
        std::lock_guard lock(settingsMutex);
        return settings.network;
    }

    void setNetwork(const NetworkSettings &network) {
        std::lock_guard lock(settingsMutex);
        settings.network = network;
        persist();
    }

    // Callers already hold settingsMutex. Locking it here would deadlock, as std::mutex is not
    // recursive. Without a settings file the change lives in memory alone.
    void persist() {
        if (!options.settingsFile.empty()) saveSettings(options.settingsFile, settings);
    }

    // Prints through the ordinary receipt model, so it lands after anything already on the
    // receipt; the caller ends the page. A line still being assembled is dropped by initialize().
    // The modes are copied beforehand because initialize() resets them, and the code table shown
    // is the one the host had selected.
    void printSelfTest() {
        ReceiptModel &model = receipt.model();
        const PrintModes saved = model.modes();
        model.initialize();
        auto line = [&](const std::string &text) {
            model.addText(std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
            model.printLine();
        };
        model.modes().align = 1;
        model.modes().widthScale = model.modes().heightScale = 2;
        line(settings.model);
        model.modes().widthScale = model.modes().heightScale = 1;
        line("Self-test (virtual printer)");
        model.modes().align = 0;
        model.printLine();
        line("Maker:           " + settings.maker);
        line("Model:           " + settings.model);
        line("USB class:       " + std::string(settings.usbClass == 1 ? "virtual COM port" : "printer class"));
        line("Buzzer:          " + std::string(nameOf(kBuzzerNames, settings.buzzer)));
        line("Print speed:     " + std::string(nameOf(kSpeedNames, settings.speed)));
        line("Reprint:         " + std::string(settings.reprint ? "on" : "off"));
        line("Near-end sensor: " + std::string(settings.nearEndSensor ? "on" : "off"));
        line("Default font:    " + std::string(settings.defaultFont == 1 ? "9x17" : "12x24"));
        line("Print density:   " + std::string(nameOf(kDensityNames, settings.density)));
        line("Language:        " + std::to_string(settings.language));
        line("Code table:      " + std::string(codePageName(saved.codePage)));
        // The other settings change on this thread and can be read directly, but the network part
        // may be changed by another thread, so a locked copy is taken.
        const NetworkSettings net = network();
        line("MAC address:     " + std::string(kMacAddress));
        line("IP address:      " + net.ipAddress);
        line("Subnet mask:     " + net.subnetMask);
        line("Gateway:         " + net.gateway);
        model.printLine(3 * kDefaultLineSpacing);
        model.modes() = saved;
    }

    Outcome handleLabelAction(LabelAction action, Bytes &replies, std::optional<Page> printed) {
        Outcome outcome;
        switch (action) {
            case LabelAction::PrintLabel:
                // A receipt in progress comes out ahead of the label, keeping pages in print
                // order. The check matters when there is none: finishReceipt() on an empty receipt
                // would clear the lines and bytes gathered for the label.
                if (receipt.model().hasContent()) finishReceipt();
                outcome.label = std::move(printed);
                break;
            case LabelAction::OpenDrawer:
                openDrawer();
                outcome.note = "drawer opened";
                break;
            case LabelAction::SelfTest:
                printSelfTest();
                outcome.endReceipt = true;
                break;
            case LabelAction::ReportName:
                replies.insert(replies.end(), settings.model.begin(), settings.model.end());
                replies.push_back('\r');
                replies.push_back('\n');
                break;
            case LabelAction::Unsupported: outcome.note = "not understood"; break;
            case LabelAction::None: break;
        }
        return outcome;
    }

    // Replies are appended in command order, so a query is answered after everything sent before
    // it has taken effect. A new case that reads p[i] needs a command layout that supplies that
    // byte.
    Outcome handle(const Command &command, Bytes &replies) {
        const Bytes &p = command.params;
        Outcome outcome;
        switch (command.op) {
            case Op::RealtimeStatus: {
                auto byte = realtimeStatus(p[0], currentStatus());
                if (byte) replies.push_back(*byte);
                else outcome.note = "no such status";
                return outcome;
            }
            case Op::TransmitStatus: {
                auto byte = transmittedStatus(p[0], currentStatus());
                if (byte) replies.push_back(*byte);
                return outcome;
            }
            case Op::LabelStatusQuery: replies.push_back(labelStatus(currentStatus())); return outcome;
            case Op::PrinterInfo: answerPrinterInfo(p[0], replies); return outcome;
            case Op::TaskStatus:
                // GS ( H fn 48: answer 37 22, the four-byte process id, NUL once printed.
                if (command.data.size() == 6 && command.data[0] == 0x30) {
                    replies.insert(replies.end(), {0x37, 0x22});
                    replies.insert(replies.end(), command.data.begin() + 2, command.data.end());
                    replies.push_back(0x00);
                }
                return outcome;
            case Op::AutomaticStatus:
                // Each of the low four bits enables one condition. Enabling any of them sends the
                // full state at once and keeps it as the base for later comparisons, so lastAsb
                // holds a value whenever the mask is not zero; automaticStatus() depends on that.
                asbMask = p[0] & 0x0f;
                lastAsb.reset();
                if (asbMask != 0) {
                    const auto message = automaticStatusMessage(currentStatus());
                    replies.insert(replies.end(), message.begin(), message.end());
                    lastAsb = message;
                }
                return outcome;
            case Op::RealtimeEnquiry: return outcome;
            case Op::DrawerPulse:
                openDrawer();
                outcome.note = "drawer opened";
                return outcome;
            case Op::RealtimeRequest:
                if (p[0] == 1) {
                    openDrawer();
                    outcome.note = "drawer opened";
                }
                return outcome;
            case Op::TestPrint:
                if (command.data.size() >= 2 && (command.data[1] == 2 || command.data[1] == '2')) {
                    printSelfTest();
                    outcome.endReceipt = true;
                } else {
                    outcome.note = "only the status page is printed";
                }
                return outcome;
            case Op::Cut:
            case Op::PartialCut:
                // The two-parameter form feeds before cutting: with n = 40 the pending line is
                // printed and the paper moves at least 40 dots. In the other forms takePage()
                // prints the pending line.
                if (command.op == Op::Cut && command.params.size() == 2) receipt.model().printLine(p[1]);
                outcome.endReceipt = true;
                return outcome;
            case Op::FormFeed:
                outcome.endReceipt = true;
                return outcome;
            case Op::ConfigUsbClass: changeSetting(&PrinterSettings::usbClass, p[0]); return outcome;
            case Op::ConfigBuzzer: changeSetting(&PrinterSettings::buzzer, p[0]); return outcome;
            case Op::ConfigSpeed: changeSetting(&PrinterSettings::speed, p[0]); return outcome;
            case Op::ConfigReprint: changeSetting(&PrinterSettings::reprint, p[0]); return outcome;
            case Op::ConfigNearEndSensor: changeSetting(&PrinterSettings::nearEndSensor, p[0]); return outcome;
            case Op::ConfigFont: changeSetting(&PrinterSettings::defaultFont, p[0]); return outcome;
            case Op::ConfigDensity: changeSetting(&PrinterSettings::density, p[0]); return outcome;
            case Op::ConfigLanguage: changeSetting(&PrinterSettings::language, p[0]); return outcome;
            case Op::ConfigMaker:
            case Op::ConfigModel:
                changeText(command.op == Op::ConfigMaker ? &PrinterSettings::maker : &PrinterSettings::model,
                           asText(command.data));
                return outcome;
            case Op::TsplLine: {
                auto parsed = parseTsplLine(asText(command.data));
                if (!parsed) return outcome;
                LabelAction action = tspl.command(*parsed);
                // The label is taken just when the command printed one; for other actions it stays
                // with the interpreter, which is still collecting it.
                return handleLabelAction(action, replies, action == LabelAction::PrintLabel ? std::optional(tspl.takeLabel()) : std::nullopt);
            }
            case Op::CpclLine: {
                LabelAction action = cpcl.line(asText(command.data));
                return handleLabelAction(action, replies, action == LabelAction::PrintLabel ? std::optional(cpcl.takeLabel()) : std::nullopt);
            }
            case Op::CpclGraphic: {
                // Reads the i-th 16-bit parameter, low byte first: 0x90 0x01 is 144 + 256 = 400.
                // The four values fill eight parameter bytes.
                auto value = [&](std::size_t i) { return p[2 * i] | (p[2 * i + 1] << 8); };
                cpcl.graphic(value(0), value(1), value(2), value(3), command.data);
                return outcome;
            }
            // Every operation without a case above is taken as a receipt command, and whatever it
            // could not do becomes the note in the transcript.
            default: outcome.note = receipt.apply(command); return outcome;
        }
    }

    // Numbers 1 to 3, also accepted as ASCII digits, are answered with one bare byte. Texts are
    // framed by 0x5f and NUL, so the maker "VORN" goes out as 5f 56 4f 52 4e 00. An unknown number
    // gets no reply.
    void answerPrinterInfo(int n, Bytes &replies) const {
        auto text = [&](const std::string &value) {
            replies.push_back(0x5f);
            replies.insert(replies.end(), value.begin(), value.end());
            replies.push_back(0x00);
        };
        switch (n) {
            case 1: case 49: replies.push_back(0x20); break;  // model id
            case 2: case 50: replies.push_back(0x02); break;  // type: autocutter fitted
            case 3: case 51: replies.push_back(0x10); break;  // version id
            case 65: text("1.00"); break;
            case 66: text(settings.maker); break;
            case 67: text(settings.model); break;
            case 68: text("VP0000001"); break;
            default: break;
        }
    }

    PrinterOptions options;
    // Mutable because network() is const and still has to lock it.
    mutable std::mutex settingsMutex;
    PrinterSettings settings;
    SimulatedStatus status;
    // Set by a pulse or openDrawer(). An open drawer without this time was opened through the
    // status and stays open until told otherwise.
    std::optional<Clock::time_point> drawerOpenedAt;
    Decoder decoder;
    Renderer renderer;
    ReceiptPrinter receipt;
    CpclInterpreter cpcl;
    TsplInterpreter tspl;
    std::vector<std::string> transcript;
    Bytes raw;
    // Input received but not yet claimed by a command; bytes before unassignedOffset are already
    // in raw.
    Bytes unassigned;
    std::size_t unassignedOffset = 0;
    std::size_t rawDebt = 0;
    std::vector<PrintedPage> pages;
    std::int64_t fedBeforePage = 0;
    int asbMask = 0;
    std::optional<std::array<std::uint8_t, 4>> lastAsb;
};

VirtualPrinter::VirtualPrinter(PrinterOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

VirtualPrinter::~VirtualPrinter() = default;

Bytes VirtualPrinter::feed(std::span<const std::uint8_t> bytes) {
    Impl &impl = *impl_;
    impl.unassigned.insert(impl.unassigned.end(), bytes.begin(), bytes.end());
    // Owed bytes belong to a command already handled, so they go to raw before the new commands
    // claim theirs. With a debt of 100 and 30 new bytes, all 30 are taken and 70 stay owed. The
    // decoder still receives the same bytes, as it keeps its own count of what to skip.
    if (impl.rawDebt > 0) {
        std::size_t n = std::min(impl.rawDebt, impl.unassigned.size());
        impl.rawDebt -= n;
        impl.takeRaw(n);
    }
    return impl.run(impl.decoder.feed(bytes));
}

// The decoder's leftovers are applied first, so that pending text still gets onto the receipt
// before it is finished.
Bytes VirtualPrinter::endOfInput() {
    Bytes replies = impl_->run(impl_->decoder.finish());
    impl_->finishReceipt();
    return replies;
}

std::vector<PrintedPage> VirtualPrinter::takePages() { return std::exchange(impl_->pages, {}); }

const std::vector<std::string> &VirtualPrinter::transcript() const { return impl_->transcript; }

SimulatedStatus VirtualPrinter::status() const { return impl_->currentStatus(); }

// The comparison uses the current state because the stored flag stays true after a pulse has timed
// out. Opening the drawer then counts as a change and drops the old time; compared with the stored
// flag, it would keep that time and read as shut at once.
void VirtualPrinter::setStatus(const SimulatedStatus &status) {
    // A drawer set open from outside stays open; one opened by a pulse keeps its timer.
    if (status.drawerOpen != impl_->currentStatus().drawerOpen) impl_->drawerOpenedAt.reset();
    impl_->status = status;
}

void VirtualPrinter::openDrawer() { impl_->openDrawer(); }

void VirtualPrinter::closeDrawer() {
    impl_->status.drawerOpen = false;
    impl_->drawerOpenedAt.reset();
}

const PrinterSettings &VirtualPrinter::settings() const { return impl_->settings; }

NetworkSettings VirtualPrinter::network() const { return impl_->network(); }

void VirtualPrinter::setNetwork(const NetworkSettings &network) { impl_->setNetwork(network); }

bool VirtualPrinter::inConfigurationMode() const { return impl_->decoder.inConfigMode(); }

// A valid answer has bits 1 and 4 set, so 0 can only mean that n is out of range.
std::uint8_t VirtualPrinter::statusByte(int n) const { return realtimeStatus(n, impl_->currentStatus()).value_or(0); }

// Compares the state with the last message sent, looking just at bits owned by enabled conditions.
// A message that goes out becomes the new base as a whole, so it also absorbs changes in
// conditions that are not enabled.
Bytes VirtualPrinter::automaticStatus() {
    Impl &impl = *impl_;
    if (impl.asbMask == 0) return {};
    // The bits each enabled condition (GS a bits 0-3) owns in the message.
    constexpr std::array<std::array<std::uint8_t, 4>, 4> kOwnedBits{{
        {0x04, 0, 0, 0},     // drawer connector
        {0x68, 0, 0, 0},     // on/off-line, cover, feed button
        {0, 0x68, 0, 0},     // cutter, unrecoverable, recoverable errors
        {0, 0, 0x0f, 0},     // paper near end and end
    }};
    const auto message = automaticStatusMessage(impl.currentStatus());
    bool changed = false;
    for (std::size_t condition = 0; condition < kOwnedBits.size(); ++condition) {
        if ((impl.asbMask & (1 << condition)) == 0) continue;
        for (std::size_t i = 0; i < message.size(); ++i) {
            // With only the paper condition on (mask 8), going from full to near end changes the
            // third byte from 0x00 to 0x03, which 0x0f catches. Opening the drawer flips 0x04 in
            // the first byte, which that condition doesn't own, so nothing is sent.
            if (((message[i] ^ (*impl.lastAsb)[i]) & kOwnedBits[condition][i]) != 0) changed = true;
        }
    }
    if (!changed) return {};
    impl.lastAsb = message;
    return Bytes(message.begin(), message.end());
}

std::optional<Clock::time_point> VirtualPrinter::nextStatusChange() const {
    const Impl &impl = *impl_;
    if (!impl.status.drawerOpen || !impl.drawerOpenedAt || impl.options.drawerCloseDelay.count() <= 0) return std::nullopt;
    const Clock::time_point closes = *impl.drawerOpenedAt + impl.options.drawerCloseDelay;
    // Once the time is reached, currentStatus() already shows the drawer shut, so no change lies
    // ahead. Returning the past time would make a caller that waits for it wake at once, again and
    // again.
    if (closes <= impl.now()) return std::nullopt;
    return closes;
}

void VirtualPrinter::endSession() {
    // With the mask at zero automaticStatus() returns before it reads lastAsb, so the two can be
    // cleared together.
    impl_->asbMask = 0;
    impl_->lastAsb.reset();
}

std::int64_t VirtualPrinter::paperFed() const { return impl_->fedBeforePage + impl_->receipt.model().height(); }

// These are the conditions that set the off-line bit in the DLE EOT 1 answer; paper near its end
// and an open drawer don't stop printing.
bool VirtualPrinter::canPrint() const {
    const SimulatedStatus s = impl_->currentStatus();
    return !s.coverOpen && s.paper != PaperState::Out && !s.cutterError && !s.unrecoverableError && !s.recoverableError;
}

}  // namespace vp
