/*
 * Turns the dialog's values into one blocking HTTP exchange each way, leaving the text work to
 * network_params and the connection to http_transport.
 */
#include "network_http.h"

#include <iostream>

#include "http_transport.h"
#include "network_params.h"

namespace configurator {

NetworkParams GetNetworkParams(const std::string &PrinterIP) {
    const http::Reply reply = http::get("http://" + PrinterIP);
    // A page with another status, such as 404, is not searched, so its text cannot be taken for
    // settings.
    if (!reply.transferred || reply.status != 200) return {};
    return NetworkParams{
        .MAC = ExtractValue(reply.body, kMacField),
        .IP = ExtractValue(reply.body, kIpField),
        .Mask = ExtractValue(reply.body, kMaskField),
        .Gateway = ExtractValue(reply.body, kGatewayField),
    };
}

bool SetNetworkParams(const std::string &PrinterIP, const std::string &NewMAC, const std::string &NewIP,
                      const std::string &NewMask, const std::string &NewGateway) {
    const http::Reply reply =
        http::postForm("http://" + PrinterIP + "/setnetwork.htm", setupFormBody(NewMAC, NewIP, NewMask, NewGateway));
    if (!reply.transferred) {
        std::cout << "Falha ao enviar parâmetros: " << reply.error << std::endl;
        return false;
    }
    // The body alone decides here; unlike the read, the post does not look at the HTTP status.
    return setupReplyAccepted(reply.body);
}

}  // namespace configurator
