#include "main_window_routines.h"

#include <array>
#include <optional>

#include "regular_file.h"
#include "tool_binding.h"

namespace configurator {

namespace {

namespace binding = ostrel::binding;
using description::Handler;

using Routine = bool (ConfigFunctions::*)(Byte);
enum class Leave { Always, OnSuccess };

// Exact comparisons, case included: "on" typed by hand is not "ON". Nothing: send nothing.
std::optional<Byte> valueOf(Handler handler, const std::string &t) {
    switch (handler) {
        case Handler::BtnUSBModeClick: return t == "USB: Printer" ? 0 : 1;
        case Handler::BtnBuzzerClick: return t == "ON" ? 1 : t == "ERROR" ? 2 : 0;
        case Handler::BtnSpeedClick: return t == "140 mm/s" ? 0 : t == "180 mm/s" ? 2 : 1;
        case Handler::BtnReprintClick:
        case Handler::BtnNearPaperClick: return t == "OFF" ? 0 : 1;
        case Handler::BtnFontSizeClick: return t == "12x24 dots" ? 0 : 1;
        case Handler::BtnDensityClick:
            if (t == "Baixa") return 0;
            if (t == "Media") return 1;
            if (t == "Alta") return 2;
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
    const char *text;
    Byte dots;
    int feedLines;
};

// The labelled distances at 8 dots per millimetre; each spacing times its feed is 198 to
// 240 dots.
constexpr std::array<LineSpacing, 8> kLineSpacings = {{{"0,6 mm", 5, 47},
                                                       {"0,8 mm", 6, 37},
                                                       {"1,0 mm", 8, 25},
                                                       {"1,2 mm", 10, 20},
                                                       {"2,0 mm", 16, 15},
                                                       {"2,2 mm", 18, 11},
                                                       {"3,0 mm", 24, 9},
                                                       {"4,0 mm", 32, 7}}};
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
    for (const LineSpacing &spacing : kLineSpacings) {
        if (text != spacing.text) continue;
        functions_.SetLineSpacing(spacing.dots);
        feedLines = spacing.feedLines;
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
