// The TCP socket on Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "device/os_backend.h"
#include "device/windows/winsock_start.h"

namespace ostrel {

namespace {

SOCKET held(int s) { return s < 0 ? INVALID_SOCKET : static_cast<SOCKET>(s); }

int openSocket() {
    // Not inherited by programs the application starts.
    const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}

void closeSocket(int s) { closesocket(held(s)); }

Connection connectTo(int s, const char *ipText, unsigned short port, Deadline deadline) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, ipText, &address.sin_addr) != 1) return Connection::BadAddress;

    u_long nonBlocking = 1;
    ioctlsocket(held(s), FIONBIO, &nonBlocking);
    int ret = connect(held(s), reinterpret_cast<const sockaddr *>(&address), sizeof address);
    if (ret == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        WSAPOLLFD wait{held(s), POLLWRNORM, 0};
        const int ready = WSAPoll(&wait, 1, msLeft(deadline));
        int error = 0;
        int length = sizeof error;
        ret = ready == 1 && getsockopt(held(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) == 0 &&
                      error == 0 && (wait.revents & (POLLERR | POLLHUP)) == 0
                  ? 0
                  : -1;
    }
    nonBlocking = 0;
    ioctlsocket(held(s), FIONBIO, &nonBlocking);
    return ret == 0 ? Connection::Made : Connection::Failed;
}

int writeSocket(int s, const unsigned char *data, int len) {
    // Windows raises no signal for a closed connection: send() yields an error.
    return send(held(s), reinterpret_cast<const char *>(data), len, 0);
}

int readSocket(int s, unsigned char *buf, int len, Deadline deadline) {
    if (s >= 0) {
        WSAPOLLFD wait{held(s), POLLRDNORM, 0};
        if (WSAPoll(&wait, 1, msLeft(deadline)) != 1) return kTimedOut;
    }
    return recv(held(s), reinterpret_cast<char *>(buf), len, 0);
}

bool interrupted() { return WSAGetLastError() == WSAEINTR; }

}  // namespace

const TcpSocketBackend kTcpSocket = {startWinsock, openSocket, closeSocket, connectTo, writeSocket, readSocket,
                                     interrupted};

}  // namespace ostrel
