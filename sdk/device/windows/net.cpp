// Network transport on Winsock: the printer's raw byte stream over one TCP connection to
// port 9100, with the same bounds as the other systems' transport.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "device/log_text.h"
#include "device/windows/winsock_start.h"
#include "ostrel.h"

using ostrel::consoleLine;
using ostrel::logPlain;
using ostrel::logPrinter;

extern "C" {
OSTREL_API int socketFd = -1;
}

namespace {

constexpr unsigned short kPrinterPort = 9100;
// A switched-off printer must not hold the caller for the system's twenty seconds, nor a
// printer that never answers for ever: the serial and USB transports are bounded too.
constexpr auto kConnectBound = std::chrono::milliseconds(3000);
constexpr auto kReadBound = std::chrono::milliseconds(5000);

using Deadline = std::chrono::steady_clock::time_point;

SOCKET held() { return socketFd < 0 ? INVALID_SOCKET : static_cast<SOCKET>(socketFd); }

int leftMs(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// connect() with kConnectBound; the socket is blocking again afterwards.
int connectBounded(SOCKET s, const sockaddr_in &address) {
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    int ret = connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    if (ret == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        WSAPOLLFD wait{s, POLLWRNORM, 0};
        const int ready = WSAPoll(&wait, 1, leftMs(std::chrono::steady_clock::now() + kConnectBound));
        int error = 0;
        int length = sizeof error;
        ret = ready == 1 && getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) == 0 &&
                      error == 0 && (wait.revents & (POLLERR | POLLHUP)) == 0
                  ? 0
                  : -1;
    }
    nonBlocking = 0;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    return ret;
}

// A failed open keeps no socket, so retries leak nothing.
int abandonSocket() {
    closesocket(held());
    socketFd = -1;
    return -1;
}

}  // namespace

extern "C" OSTREL_API int Kvex_net_open(const char *ipText) {
    if (!ostrel::startWinsock()) {
        consoleLine("Create Socket Failed!");
        return -1;
    }
    // Not inherited by programs the application starts.
    const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    socketFd = s == INVALID_SOCKET ? -1 : static_cast<int>(s);
    logPlain("socketFd=%d", socketFd);
    if (socketFd < 0) {
        consoleLine("Create Socket Failed!");
        return -1;
    }

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPrinterPort);
    if (ipText == nullptr || inet_pton(AF_INET, ipText, &address.sin_addr) != 1) {
        consoleLine("Server IP Address Error! ");
        return abandonSocket();
    }

    int ret = connectBounded(s, address);
    std::printf("ret=%d\n", ret);
    std::fflush(stdout);
    if (ret < 0) {
        consoleLine("Can Not Connect ! ");
        return abandonSocket();
    }

    logPlain("socketFd=%d", socketFd);
    return 0;
}

extern "C" OSTREL_API int Kvex_net_close(void) {
    logPrinter("Kvex_net_close() begin...");
    if (socketFd == -1) {
        logPrinter("Kvex_net_close() socketFd==-1");
        return -1;
    }
    closesocket(held());
    socketFd = -1;
    logPrinter("Kvex_net_close() finished.");
    return 0;
}

extern "C" OSTREL_API int Kvex_net_write(const unsigned char *data, int len) {
    const unsigned char *next = data;
    int remaining = len;
    while (remaining > 0) {
        // Windows raises no signal for a closed connection: send() yields an error.
        const int written = send(held(), reinterpret_cast<const char *>(next), remaining, 0);
        logPlain("written_bytes=%d", written);
        if (written <= 0) {
            if (written < 0 && WSAGetLastError() == WSAEINTR) continue;
            return -1;
        }
        next += written;
        remaining -= written;
    }
    return len;
}

extern "C" OSTREL_API int Kvex_net_read(unsigned char *buf, int len) {
    const Deadline deadline = std::chrono::steady_clock::now() + kReadBound;
    int received = 0;
    while (received < len) {
        logPlain("socketFd=%d", socketFd);
        // No socket at all: the receive below reports the error at once.
        if (socketFd >= 0) {
            WSAPOLLFD wait{held(), POLLRDNORM, 0};
            if (WSAPoll(&wait, 1, leftMs(deadline)) != 1) break;
        }
        const int n = recv(held(), reinterpret_cast<char *>(buf + received), len - received, 0);
        logPlain("bytes_read=%d", n);
        if (n < 0) {
            if (WSAGetLastError() == WSAEINTR) continue;
            return -1;
        }
        if (n == 0) break;
        received += n;
    }
    logPlain("pBuf[0]=%02x", len > 0 && buf != nullptr ? buf[0] : 0);
    return received;
}
