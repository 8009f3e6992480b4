/*
 * Carries out the network dialog's read and save through the view alone. A read takes the address
 * in kIpIni, fills the other fields from the printer's page and opens them for editing; a save
 * posts the fields as they stand to that same address.
 */
#include "network_dialog_routines.h"

#include "network_http.h"
#include "network_params.h"
#include "window_description.h"

namespace configurator {

namespace look = description;

namespace {

// Latin-1 upper case: a-z and the accented small letters but the division sign.
std::string upperCase(std::string text) {
    for (char &ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Capitals lie 0x20 below their small letters, so 0xE7 becomes 0xC7. 0xDF and 0xFF have no
        // capital in Latin-1 and stay as they are.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) ch = static_cast<char>(c - 0x20);
    }
    return text;
}

}  // namespace

std::string ipHint() { return std::string(look::kIpHintPrefix) + std::string(kFactoryDefaultIp); }

void Button1Click(NetworkDialogView &view) {
    const std::string address = view.fieldBytes(look::kIpIni);
    if (address.empty()) {
        view.showMessage(std::string(look::kNoAddressMessage) + std::string(kFactoryDefaultIp));
        return;
    }
    const NetworkParams params = GetNetworkParams(address);
    view.enableEditing();
    view.setFieldBytes(look::kMac, params.MAC);
    view.setFieldBytes(look::kIpSec, params.IP);
    view.setFieldBytes(look::kMask, params.Mask);
    view.setFieldBytes(look::kGateway, upperCase(params.Gateway));
    view.setFieldBytes(look::kPrinterPort, look::kPrinterPortText);
}

void Button2Click(NetworkDialogView &view) {
    if (SetNetworkParams(view.fieldBytes(look::kIpIni), view.fieldBytes(look::kMac), view.fieldBytes(look::kIpSec),
                         view.fieldBytes(look::kMask), view.fieldBytes(look::kGateway))) {
        view.showMessage(look::kSavedMessage);
        // The next read or save has to go to the address just posted, so it replaces the one typed
        // before.
        view.setFieldBytes(look::kIpIni, view.fieldBytes(look::kIpSec));
    } else {
        view.showMessage(look::kNotSavedMessage);
    }
}

}  // namespace configurator
