// Bounded TCP connections for the binding's network sessions and the monitors' checks
// (private to the binding). Sockets are ints, as the SDK's socketFd holds them.
#pragma once

#include <chrono>
#include <string>

namespace ostrel::binding::socket {

// A connected blocking socket to host:port (IPv4 address or name), or -1; `limit` bounds
// the attempt over all the addresses the name has. `unknownHost` tells a failed lookup
// apart.
int connectTo(const std::string &host, int port, std::chrono::milliseconds limit, bool *unknownHost = nullptr);

// True when the peer has closed the connection (or it failed); never waits.
bool peerClosed(int fd);

void close(int fd);

}  // namespace ostrel::binding::socket
