// Bounded TCP connections on Winsock.
#include "binding/socket_connect.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

namespace ostrel::binding::socket {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// Winsock must be started before any other socket call. The static runs that once per process and
// keeps the outcome, so after a failed start each later connectTo returns -1 without another try.
bool started() {
    static const bool ready = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

// Never below 0, since WSAPoll takes a negative timeout as an endless wait.
int leftMs(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Connects by `deadline`, so that a switched-off printer costs seconds, not minutes.
int connectBy(const addrinfo &address, Deadline deadline) {
    const SOCKET s = WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol, nullptr, 0,
                                WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return -1;
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    if (connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
        // Winsock reports a connection still in progress as WSAEWOULDBLOCK; any other error is
        // final.
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            closesocket(s);
            return -1;
        }
        WSAPOLLFD wait{s, POLLWRNORM, 0};
        const int ready = WSAPoll(&wait, 1, leftMs(deadline));
        int error = 0;
        int length = sizeof error;
        // A timeout gives ready 0. A refused attempt may show in revents or only in SO_ERROR, so
        // both must be clear before the socket counts as connected.
        if (ready != 1 || (wait.revents & (POLLERR | POLLHUP)) != 0 ||
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) != 0 || error != 0) {
            closesocket(s);
            return -1;
        }
    }
    // The SDK's transport expects blocking sends and reads.
    nonBlocking = 0;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    return static_cast<int>(s);
}

}  // namespace

int connectTo(const std::string &host, int port, std::chrono::milliseconds limit, bool *unknownHost) {
    // Set before the start-up check, so that a failed Winsock start is not taken for a failed
    // lookup.
    if (unknownHost != nullptr) *unknownHost = false;
    if (!started()) return -1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    const bool resolved = getaddrinfo(host.c_str(), service.c_str(), &hints, &found) == 0;
    if (unknownHost != nullptr) *unknownHost = !resolved;
    if (!resolved) return -1;
    // Taken once, after the lookup, and shared by all addresses: a second address gets only the
    // time the first one left.
    const Deadline deadline = std::chrono::steady_clock::now() + limit;
    int fd = -1;
    for (const addrinfo *address = found; address != nullptr && fd < 0; address = address->ai_next) {
        fd = connectBy(*address, deadline);
    }
    freeaddrinfo(found);
    return fd;
}

// Readable with nothing to read is the peer's orderly close.
bool peerClosed(int fd) {
    const SOCKET s = static_cast<SOCKET>(fd);
    WSAPOLLFD check{s, POLLRDNORM, 0};
    if (WSAPoll(&check, 1, 0) != 1) return false;
    if ((check.revents & (POLLHUP | POLLERR)) != 0) return true;
    char next = 0;
    // recv gives 0 after an orderly close and a negative value on failure. MSG_PEEK leaves a
    // waiting reply byte for the next real read, and the poll above ensures that this blocking
    // socket does not wait here.
    return recv(s, &next, 1, MSG_PEEK) <= 0;
}

// A Winsock socket is not a C runtime descriptor, so it needs closesocket.
void close(int fd) { closesocket(static_cast<SOCKET>(fd)); }

}  // namespace ostrel::binding::socket
