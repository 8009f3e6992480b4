// The configurator's two windows as data: the main window TForm1 (the connection status
// and the settings groups) and the network dialog TFNetWork. The Qt windows on Linux and
// the Win32 windows on Windows both build from these tables; the status texts and colours
// the monitor shows and the texts of the windows' messages are here too.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "../desktop/window_description.h"

namespace configurator::description {

using namespace desktop::description;

inline constexpr Rgb kGrey{0x8F, 0x8F, 0x8F};
inline constexpr Rgb kDarkRed{0xA8, 0x00, 0x00};

// The status label: its texts and their colours.
inline constexpr const char *kStatusAtStart = "MTX-R410 Desconectada";
inline constexpr const char *kStatusGone = "MTX-R410 Desconectada.";
inline constexpr Rgb kStatusAtStartColour = kRed;
inline constexpr Rgb kStatusConnectedColour = kLime;
inline constexpr Rgb kStatusGoneColour = kDarkRed;
// The window vocabulary has no underline: the status label alone is underlined.
inline constexpr bool kStatusUnderlined = true;

inline constexpr const char *kMainCaption = "Olvane - MTX-R410 V1.6  Vorn Diveroroze";
inline constexpr const char *kNetworkQuestion =
    "Para configurar os Parâmetros de rede, A impressora deve estar Conectada pela porta ETH.";

// What each setting group's button does (the handlers of the same names).
enum class Handler {
    BtnUSBModeClick,
    BtnBuzzerClick,
    BtnSpeedClick,
    BtnReprintClick,
    BtnNearPaperClick,
    BtnFontSizeClick,
    BtnLineSpaceClick,
    BtnDensityClick,
};

inline constexpr const char *kUsbClassChoices[] = {"USB: Printer", "USB VCP"};
inline constexpr const char *kBuzzerChoices[] = {"OFF", "ON", "ERROR"};
inline constexpr const char *kSpeedChoices[] = {"140 mm/s", "180 mm/s", "200 mm/s"};
inline constexpr const char *kOffOnChoices[] = {"OFF", "ON"};
inline constexpr const char *kFontChoices[] = {"12x24 dots", "09x17 dots"};
inline constexpr const char *kLineSpaceChoices[] = {"0,6 mm", "0,8 mm", "1,0 mm", "1,2 mm", "2,0 mm",
                                                    "2,2 mm", "3,0 mm", "4,0 mm", "",       ""};
inline constexpr const char *kDensityChoices[] = {"Baixa", "Media", "Alta"};

// One settings group: a frame with the caption, the label "Selecionar:", the drop-down and
// the button "Alterar Parâmetro", at its place in the two columns of GB_Geral.
struct SettingGroup {
    const char *caption;
    const char *group;     // the frame's name
    const char *label;     // the "Selecionar:" label's name
    const char *dropDown;  // the drop-down's name
    const char *button;    // the button's name
    std::span<const char *const> choices;
    int initialChoice;  // index into choices
    bool typed;         // the drop-down also takes typed text
    Handler handler;
    int column, row;
    int firstId;  // group, label, drop-down and button take this and the next three
};

inline constexpr SettingGroup kSettingGroups[] = {
    {"Classe de Comunicação USB", "GB_USBType", "L_USBType", "CB_USBType", "BtnUSBMode", kUsbClassChoices, 0, false,
     Handler::BtnUSBModeClick, 0, 0, 200},
    {"Buzzer / Buzina", "GB_BuzzerMode", "L_BuzzerMode", "CB_BuzzerMode", "BtnBuzzer", kBuzzerChoices, 0, true,
     Handler::BtnBuzzerClick, 1, 0, 210},
    {"Velocidade de Impressão", "GB_Speed", "L_Speed", "CB_Speed", "BtnSpeed", kSpeedChoices, 0, true,
     Handler::BtnSpeedClick, 0, 1, 220},
    {"Reimprimir se fim de Papel", "GB_Reprint", "L_Reprint", "CB_Reprint", "BtnReprint", kOffOnChoices, 0, true,
     Handler::BtnReprintClick, 1, 1, 230},
    {"Fim de Papel", "GB_NearPaper", "L_NearPaper", "CB_NearPaper", "BtnNearPaper", kOffOnChoices, 0, true,
     Handler::BtnNearPaperClick, 0, 2, 240},
    {"Padrão de Fonte", "GB_FontSize", "L_FontSize", "CB_FontSize", "BtnFontSize", kFontChoices, 0, true,
     Handler::BtnFontSizeClick, 1, 2, 250},
    {"Espaço entre Linhas", "GB_LineSpace", "L_LineSpace", "CB_LineSpace", "BtnLineSpace", kLineSpaceChoices, 2, true,
     Handler::BtnLineSpaceClick, 0, 3, 260},
    {"Densidade de Impressão", "GB_Density", "L_Density", "CB_Density", "BtnDensity", kDensityChoices, 1, true,
     Handler::BtnDensityClick, 1, 3, 270},
};

inline constexpr Font kStatusFont{nullptr, 18, true, false};

inline constexpr Control kGroupBox1{ControlKind::GroupBox, "GroupBox1", 100, "Status da Impressora", {8, 8, 517, 64}};
inline constexpr Control kLabel1{ControlKind::Label,     "Label1", 101, kStatusAtStart, {12, 24, 493, 30},
                                 kStatusFont,            &kStatusAtStartColour, nullptr, {}, "GroupBox1"};
inline constexpr Control kGB_Geral{ControlKind::GroupBox, "GB_Geral", 102, "Configurações da Impressora",
                                   {8, 80, 517, 512},     kSystemFont, nullptr, nullptr, {}, nullptr, true, false};
inline constexpr Control kBntConfigDefault{ControlKind::Button, "BntConfigDefault", 103, "Configurar Padrão de Fabrica",
                                           {8, 600, 517, 30},   kSystemFont,        nullptr, nullptr, {}, nullptr,
                                           true,                false};
inline constexpr Control kBtnAutoTest{ControlKind::Button, "BtnAutoTest", 104, "Imprime Auto Teste", {8, 640, 254, 48}};
inline constexpr Control kBtnRede{ControlKind::Button, "BtnRede", 105, "Parâmetros de Rede", {271, 640, 254, 48}};

namespace detail {

inline constexpr std::size_t kFixedControls = 6;
inline constexpr std::size_t kControlsPerGroup = 4;

constexpr std::array<Control, kFixedControls + std::size(kSettingGroups) * kControlsPerGroup> mainControls() {
    std::array<Control, kFixedControls + std::size(kSettingGroups) * kControlsPerGroup> all{
        kGroupBox1, kLabel1, kGB_Geral};
    std::size_t next = 3;
    for (const SettingGroup &g : kSettingGroups) {
        all[next++] = {ControlKind::GroupBox, g.group,        g.firstId,   g.caption,
                       {8 + g.column * 254, 22 + g.row * 121, 246, 113}, kSystemFont,
                       nullptr,               nullptr,        {},          "GB_Geral"};
        all[next++] = {ControlKind::Label, g.label, g.firstId + 1, "Selecionar:", {10, 22, 226, 18}, kSystemFont,
                       nullptr,            nullptr, {},            g.group};
        all[next++] = {ControlKind::DropDown, g.dropDown, g.firstId + 2, g.choices[static_cast<std::size_t>(g.initialChoice)],
                       {10, 42, 226, 26},     kSystemFont, nullptr,       nullptr, g.choices, g.group};
        all[next++] = {ControlKind::Button, g.button, g.firstId + 3, "Alterar Parâmetro", {10, 76, 226, 28}, kSystemFont,
                       nullptr,             nullptr,  {},            g.group};
    }
    all[next++] = kBntConfigDefault;
    all[next++] = kBtnAutoTest;
    all[next++] = kBtnRede;
    return all;
}

}  // namespace detail

inline constexpr auto kMainControls = detail::mainControls();
inline constexpr Window kForm1{"TForm1", "Form1", kMainCaption, 533, 696, &kGrey, kMainControls};

// The network dialog.
inline constexpr Control kNetworkControls[] = {
    {ControlKind::Label, "Label1", 300, "IP da Impressora:", {8, 12, 104, 17}},
    {ControlKind::Edit, "E_IPIni", 301, nullptr, {114, 8, 118, 25}},
    {ControlKind::Button, "Button1", 302, "Lêr Parâmetros", {238, 7, 102, 27}},
    {ControlKind::Button, "Button2", 303, "Salvar", {238, 205, 102, 27}, kSystemFont, nullptr, nullptr, {}, nullptr, true,
     false},
    {ControlKind::GroupBox, "GroupBox1", 304, "Parâmetros", {8, 42, 332, 156}, kSystemFont, nullptr, nullptr, {}, nullptr,
     true, false},
    {ControlKind::Label, "Label5", 305, "MAC:", {12, 24, 64, 17}, kSystemFont, nullptr, nullptr, {}, "GroupBox1"},
    {ControlKind::Label, "L_MAC", 306, "*", {80, 24, 240, 17}, kSystemFont, nullptr, nullptr, {}, "GroupBox1"},
    {ControlKind::Label, "Label6", 307, "Printer Port:", {12, 46, 240, 17}, kSystemFont, nullptr, nullptr, {}, "GroupBox1"},
    {ControlKind::Label, "Label2", 308, "IP:", {12, 72, 64, 17}, kSystemFont, nullptr, nullptr, {}, "GroupBox1"},
    {ControlKind::Edit, "E_IPSec", 309, nullptr, {80, 68, 160, 25}, kSystemFont, nullptr, nullptr, {}, "GroupBox1"},
    {ControlKind::Label, "Label3", 310, "Mask:", {12, 100, 64, 17}, kSystemFont, nullptr, nullptr, {}, "GroupBox1"},
    {ControlKind::Edit, "E_Mask", 311, nullptr, {80, 96, 160, 25}, kSystemFont, nullptr, nullptr, {}, "GroupBox1"},
    {ControlKind::Label, "Label4", 312, "Gateway:", {12, 128, 64, 17}, kSystemFont, nullptr, nullptr, {}, "GroupBox1"},
    {ControlKind::Edit, "E_Gateway", 313, nullptr, {80, 124, 160, 25}, kSystemFont, nullptr, nullptr, {}, "GroupBox1"},
};
inline constexpr Window kFNetWork{"TFNetWork", "FNetWork", "Parâmetros de Rede MTX-R410", 348, 239, &kGrey,
                                  kNetworkControls};

// The dialog's fields by name, for the front ends and their tests.
inline constexpr const char *kIpIni = "E_IPIni";
inline constexpr const char *kMac = "L_MAC";
inline constexpr const char *kPrinterPort = "Label6";
inline constexpr const char *kIpSec = "E_IPSec";
inline constexpr const char *kMask = "E_Mask";
inline constexpr const char *kGateway = "E_Gateway";
inline constexpr const char *kReadButton = "Button1";
inline constexpr const char *kSaveButton = "Button2";
inline constexpr const char *kFieldsGroup = "GroupBox1";

// The grey hint in E_IPIni and the network dialog's messages; the factory address is
// network_params.h's kFactoryDefaultIp.
inline constexpr const char *kIpHintPrefix = "Ex: ";
inline constexpr const char *kPrinterPortText = "Printer Port: 9100";
inline constexpr const char *kNoAddressMessage =
    "Entre com o IP da impressora\r"
    "Em caso de duvida imprima o cupom do Auto teste para obter a informação\r\r"
    "Observação: IP padrão da Fabrica = ";
inline constexpr const char *kSavedMessage = "Parâmetros aplicados com sucesso!";
inline constexpr const char *kNotSavedMessage = "Falha ao enviar parâmetros.";

// The setting group whose button is `buttonId`, or null.
constexpr const SettingGroup *settingGroupOfButton(int buttonId) {
    for (const SettingGroup &g : kSettingGroups) {
        if (g.firstId + 3 == buttonId) return &g;
    }
    return nullptr;
}

constexpr const SettingGroup &settingGroup(Handler handler) {
    for (const SettingGroup &g : kSettingGroups) {
        if (g.handler == handler) return g;
    }
    return kSettingGroups[0];
}

}  // namespace configurator::description
