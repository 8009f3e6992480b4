// The printer's web settings over HTTP: the read from its page and the post to its setup
// page. Both block until the printer answers or a few seconds pass.
#pragma once

#include <string>

namespace configurator {

struct NetworkParams {
    std::string MAC;
    std::string IP;
    std::string Mask;
    std::string Gateway;
};

// The four values from the page at "http://" + PrinterIP; all empty unless the page came
// with status 200.
NetworkParams GetNetworkParams(const std::string &PrinterIP);

// Posts the values to "http://PrinterIP/setnetwork.htm"; true when the reply body says the
// printer took them. A request that fails writes "Falha ao enviar parâmetros: " and the
// error to standard output.
bool SetNetworkParams(const std::string &PrinterIP, const std::string &NewMAC, const std::string &NewIP,
                      const std::string &NewMask, const std::string &NewGateway);

}  // namespace configurator
