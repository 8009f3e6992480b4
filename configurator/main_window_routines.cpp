#include "main_window_routines.h"

#include <array>
#include <iterator>
#include <optional>

#include "regular_file.h"
#include "tool_binding.h"

namespace configurator {

namespace {

namespace binding = ostrel::binding;
using description::Handler;

using Routine = bool (ConfigFunctions::*)(Byte);
enum class Leave { Always, OnSuccess };

// Exact comparisons with the described choices, case included: "on" typed by hand is not
// "ON". Nothing: send nothing.
std::optional<Byte> valueOf(Handler handler, const std::string &t) {
    namespace look = description;
    switch (handler) {
        case Handler::BtnUSBModeClick: return t == look::kUsbClassChoices[0] ? 0 : 1;  // "USB: Printer"
        case Handler::BtnBuzzerClick:  // "OFF", "ON", "ERROR"
            return t == look::kBuzzerChoices[1] ? 1 : t == look::kBuzzerChoices[2] ? 2 : 0;
        case Handler::BtnSpeedClick:  // "140 mm/s" is 0, "180 mm/s" 2, anything else 1
            return t == look::kSpeedChoices[0] ? 0 : t == look::kSpeedChoices[1] ? 2 : 1;
        case Handler::BtnReprintClick:
        case Handler::BtnNearPaperClick: return t == look::kOffOnChoices[0] ? 0 : 1;  // "OFF"
        case Handler::BtnFontSizeClick: return t == look::kFontChoices[0] ? 0 : 1;   // "12x24 dots"
        case Handler::BtnDensityClick:  // "Baixa", "Media", "Alta"
            for (Byte level = 0; level < std::size(look::kDensityChoices); ++level) {
                if (t == look::kDensityChoices[level]) return level;
            }
            return std::nullopt;
        case Handler::BtnLineSpaceClick: break;
    }
    return std::nullopt;
}

struct SettingRoutine {
    Routine routine;
    Leave leave;
};

SettingRoutine routineOf(Handler handler) {
    switch (handler) {
        case Handler::BtnUSBModeClick: return {&ConfigFunctions::USBModeType, Leave::OnSuccess};
        case Handler::BtnBuzzerClick: return {&ConfigFunctions::BuzzerMode, Leave::Always};
        case Handler::BtnSpeedClick: return {&ConfigFunctions::SetPrinterSpeed, Leave::Always};
        case Handler::BtnReprintClick: return {&ConfigFunctions::SetReprint, Leave::OnSuccess};
        case Handler::BtnNearPaperClick: return {&ConfigFunctions::SetNearPaper, Leave::OnSuccess};
        case Handler::BtnFontSizeClick: return {&ConfigFunctions::SetFontSize, Leave::OnSuccess};
        case Handler::BtnDensityClick: return {&ConfigFunctions::SetPrintDensity, Leave::Always};
        case Handler::BtnLineSpaceClick: break;
    }
    return {nullptr, Leave::Always};
}

struct LineSpacing {
    Byte dots;
    int feedLines;
};

// For the first eight line-spacing choices ("0,6 mm" to "4,0 mm"): the labelled distances
// at 8 dots per millimetre, and feeds that make each spacing times its feed 198 to 240 dots.
constexpr std::array<LineSpacing, 8> kLineSpacings = {
    {{5, 47}, {6, 37}, {8, 25}, {10, 20}, {16, 15}, {18, 11}, {24, 9}, {32, 7}}};
static_assert(std::size(description::kLineSpaceChoices) >= kLineSpacings.size());
// A text that names no spacing sends none: the printer keeps its own (30 dots by default),
// and 7 lines of it are 210 dots, within the table's range.
constexpr int kUnmatchedFeedLines = 7;
constexpr desktop::Milliseconds kLineSpacingTestWait{800};
constexpr desktop::Milliseconds kFactoryDefaultsWait{200};

// Eight-bit text, as the printer's code pages take it: Latin-1, '?' for what has none.
std::string latin1Of(const std::string &utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned code = c;
        std::size_t length = 1;
        if (c >= 0xC0 && c < 0xE0 && i + 1 < utf8.size()) {
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            length = 2;
        } else if (c >= 0xE0) {
            code = 0x100;
            length = c < 0xF0 ? 3 : 4;
        }
        out += code < 0x100 ? static_cast<char>(code) : '?';
        i += length;
    }
    return out;
}

}  // namespace

void MainWindowRoutines::showConnection(const std::string &text, description::Rgb colour, bool connected) {
    view_.showStatus(text, colour);
    view_.setSettingsEnabled(connected);
    FConnected = connected;
}

void MainWindowRoutines::TMonitorTimer() {
    const Sighting sighting = presence_.look(FConnected ? std::optional(functions_.PrtHandle) : std::nullopt);
    if (sighting.present && !FConnected) {
        // The open's result is not examined: a failed open shows up as failed commands
        // (and, for a network printer, as no connection at the next tick).
        functions_.PrtHandle = binding::POS_Port_OpenA(sighting.port.name.c_str(), sighting.port.portType, 0, 0);
        showConnection(sighting.status, description::kStatusConnectedColour, true);
    } else if (!sighting.present && FConnected) {
        if (functions_.PrtHandle >= 0) functions_.PrtHandle = -1;
        showConnection(description::kStatusGone, description::kStatusGoneColour, false);
    }
    view_.processPendingMessages();
    if (ENDED_Config) {
        binding::POS_Control_PrintTestpage(functions_.PrtHandle);
        ENDED_Config = false;
    }
    view_.setFactoryDefaultsEnabled(view_.settingsEnabled());
}

void MainWindowRoutines::settingButtonClick(Handler handler, const std::string &text) {
    if (handler == Handler::BtnLineSpaceClick) {
        BtnLineSpaceClick(text);
        return;
    }
    if (!functions_.ConfMode(true)) return;
    const SettingRoutine setting = routineOf(handler);
    const std::optional<Byte> value = valueOf(handler, text);
    const bool sent = value && (functions_.*setting.routine)(*value);
    if (setting.leave == Leave::Always || sent) functions_.ConfMode(false);
}

void MainWindowRoutines::BtnLineSpaceClick(const std::string &text) {
    int feedLines = kUnmatchedFeedLines;
    for (std::size_t i = 0; i < kLineSpacings.size(); ++i) {
        if (text != description::kLineSpaceChoices[i]) continue;
        functions_.SetLineSpacing(kLineSpacings[i].dots);
        feedLines = kLineSpacings[i].feedLines;
    }
    clock_.sleep(kLineSpacingTestWait);
    const std::string line = latin1Of("TESTE DE IMPRESSAO - Espaco entre Linhas: " + text);
    binding::POS_Output_PrintStringA(functions_.PrtHandle, line.c_str());
    const RegularFile receipt(Here + "Cupom.txt");
    if (receipt.isOpen()) binding::POS_Output_SendLocalFileA(functions_.PrtHandle, receipt.openPath().c_str());
    binding::POS_Control_CutPaper(functions_.PrtHandle, 1, feedLines);
}

void MainWindowRoutines::Default_Config() {
    ENDED_Config = false;
    functions_.SendFactoryDefaults();
    clock_.sleep(kFactoryDefaultsWait);
    view_.processPendingMessages();
    // The next tick that sees the printer opens it again and prints the self-test page.
    FConnected = false;
    ENDED_Config = true;
}

void MainWindowRoutines::BtnAutoTestClick() { binding::POS_Control_PrintTestpage(functions_.PrtHandle); }

}  // namespace configurator
