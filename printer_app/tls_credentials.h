// Where the server keeps its TLS certificate and key. PAPPL asks libcups for the
// default place, /etc/cups/ssl for root, which the package's unit makes read-only
// (ProtectSystem=full): the self-signed certificate could not be made and every TLS
// handshake failed. The program names a folder of its own, beside its state file.
#pragma once

#include <string>

namespace mtxapp {

// Makes `folder` (0700) and has PAPPL's TLS credentials kept there; false, with a
// message, when it cannot be made.
bool keepTlsCredentialsIn(const std::string &folder);

}  // namespace mtxapp
