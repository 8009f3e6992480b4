/*
 * Builds short ESC sequences that change a printer's settings and sends them over the open handle
 * PrtHandle. The setters write their bytes into the shared DataBuffer, then send() passes on the
 * given count and sleeps before returning, so calls block and must not overlap on one object. No
 * setter enters configuration mode itself; the caller brackets them with ConfMode(true) and
 * ConfMode(false), as SendFactoryDefaults does.
 */
#include "config_functions.h"

#include <algorithm>

namespace configurator {

namespace {

using desktop::Milliseconds;
namespace binding = ostrel::binding;

constexpr Byte kEsc = 0x1B;
constexpr Milliseconds kModeWait{300};
constexpr Milliseconds kSettingWait{200};
constexpr Milliseconds kLineSpacingWait{100};

// Sub-commands of the configuration sequences.
constexpr Byte kEnterConfiguration = 0x09;
constexpr Byte kLeaveConfiguration = 0x15;
constexpr Byte kUsbClass = 0x3A;
constexpr Byte kBuzzer = 0x1F;
constexpr Byte kSpeed = 0x1E;
constexpr Byte kReprint = 0x2A;
constexpr Byte kNearEndSensor = 0x35;
constexpr Byte kFont = 0x21;
constexpr Byte kDensity = 0xFD;
constexpr Byte kLanguage = 0x16;
// Same value as kEsc, so the maker sequence starts with 1B 1B.
constexpr Byte kMaker = 0x1B;
constexpr Byte kModel = 0x1C;

}  // namespace

// Sleeps even when the send failed, so a failure costs the full wait too. True means the binding
// returned 0, not that the printer confirmed the setting.
bool ConfigFunctions::send(std::size_t count, Milliseconds wait) {
    const int result = binding::POS_Output_PrintData(PrtHandle, DataBuffer.data(), static_cast<int>(count));
    clock_.sleep(wait);
    return result == 0;
}

bool ConfigFunctions::setting(Byte subCommand, Byte value) {
    DataBuffer[0] = kEsc;
    DataBuffer[1] = subCommand;
    DataBuffer[2] = value;
    return send(3, kSettingWait);
}

// Cuts longer values to kMaxTextLength without reporting it. The length byte counts the text
// alone: "VORN", if not cut, goes out as 1B, subCommand, 04 and four characters, 7 bytes in all.
bool ConfigFunctions::text(Byte subCommand, std::string_view value) {
    const std::size_t length = std::min(value.size(), kMaxTextLength);
    DataBuffer[0] = kEsc;
    DataBuffer[1] = subCommand;
    DataBuffer[2] = static_cast<Byte>(length);
    std::copy_n(value.begin(), length, DataBuffer.begin() + 3);
    return send(length + 3, kSettingWait);
}

bool ConfigFunctions::ConfMode(bool Mode) {
    DataBuffer[0] = kEsc;
    DataBuffer[1] = Mode ? kEnterConfiguration : kLeaveConfiguration;
    return send(2, kModeWait);
}

bool ConfigFunctions::USBModeType(Byte _Type) { return setting(kUsbClass, _Type); }
bool ConfigFunctions::BuzzerMode(Byte Mode) { return setting(kBuzzer, Mode); }
bool ConfigFunctions::SetPrinterSpeed(Byte Speed) { return setting(kSpeed, Speed); }
bool ConfigFunctions::SetReprint(Byte Reprint) { return setting(kReprint, Reprint); }
bool ConfigFunctions::SetNearPaper(Byte Reprint) { return setting(kNearEndSensor, Reprint); }
bool ConfigFunctions::SetFontSize(Byte FontCode) { return setting(kFont, FontCode); }
bool ConfigFunctions::SetPrintDensity(Byte _Level) { return setting(kDensity, _Level); }
bool ConfigFunctions::SetPrinterLanguage(Byte LangCode) { return setting(kLanguage, LangCode); }
bool ConfigFunctions::SetPrinterManufacture(std::string_view Fabricante) { return text(kMaker, Fabricante); }
bool ConfigFunctions::SetPrinterModel(std::string_view Modelo) { return text(kModel, Modelo); }

// Goes through the binding's own call, leaving DataBuffer untouched, with a shorter wait.
bool ConfigFunctions::SetLineSpacing(Byte Spacing) {
    const int result = binding::POS_Control_SetLineSpace(PrtHandle, Spacing);
    clock_.sleep(kLineSpacingWait);
    return result == 0;
}

// Results are dropped: a failed step neither stops the later ones nor reaches the caller. The
// waits add up to at least 2.4 s: 2 × 300 ms plus 9 × 200 ms.
void ConfigFunctions::SendFactoryDefaults() {
    ConfMode(true);
    SetPrinterManufacture("VORN");
    SetPrinterModel("MTX-R410");
    SetPrinterLanguage(0);
    BuzzerMode(0);
    USBModeType(0);
    SetPrinterSpeed(1);
    SetNearPaper(1);
    SetFontSize(0);
    SetPrintDensity(1);
    ConfMode(false);
}

}  // namespace configurator
