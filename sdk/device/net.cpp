// Network transport: the printer's raw byte stream over one TCP connection to port 9100,
// over the system's socket backend.
#include <chrono>
#include <cstdio>

#include "device/log_text.h"
#include "device/os_backend.h"
#include "device/transport_frame.h"
#include "ostrel.h"

using ostrel::consoleLine;
using ostrel::kTcpSocket;
using ostrel::logPlain;

extern "C" {
OSTREL_API int socketFd = -1;
}

namespace {

constexpr unsigned short kPrinterPort = 9100;
// A switched-off printer must not hold the caller for the system's own connect time-out
// (two minutes on Linux, twenty seconds on Windows), nor a printer that never answers for
// ever: the serial and USB transports are bounded too.
constexpr auto kConnectBound = std::chrono::milliseconds(3000);
constexpr auto kReadBound = std::chrono::milliseconds(5000);

// A failed open keeps no socket, so retries leak nothing.
int abandonSocket() {
    kTcpSocket.close(socketFd);
    socketFd = -1;
    return -1;
}

}  // namespace

extern "C" OSTREL_API int Kvex_net_open(const char *ipText) {
    if (!kTcpSocket.start()) {
        consoleLine("Create Socket Failed!");
        return -1;
    }
    socketFd = kTcpSocket.open();
    logPlain("socketFd=%d", socketFd);
    if (socketFd < 0) {
        socketFd = -1;
        consoleLine("Create Socket Failed!");
        return -1;
    }

    const ostrel::Connection connection =
        ipText == nullptr ? ostrel::Connection::BadAddress
                          : kTcpSocket.connect(socketFd, ipText, kPrinterPort, ostrel::deadlineIn(kConnectBound));
    if (connection == ostrel::Connection::BadAddress) {
        consoleLine("Server IP Address Error! ");
        return abandonSocket();
    }
    const int ret = connection == ostrel::Connection::Made ? 0 : -1;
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
    return ostrel::closeHeld("Kvex_net_close", "socketFd", socketFd, kTcpSocket.close);
}

extern "C" OSTREL_API int Kvex_net_write(const unsigned char *data, int len) {
    const unsigned char *next = data;
    int remaining = len;
    while (remaining > 0) {
        const int written = kTcpSocket.write(socketFd, next, remaining);
        logPlain("written_bytes=%d", written);
        if (written <= 0) {
            if (written < 0 && kTcpSocket.interrupted()) continue;
            return -1;
        }
        next += written;
        remaining -= written;
    }
    return len;
}

extern "C" OSTREL_API int Kvex_net_read(unsigned char *buf, int len) {
    const ostrel::Deadline deadline = ostrel::deadlineIn(kReadBound);
    int received = 0;
    while (received < len) {
        logPlain("socketFd=%d", socketFd);
        const int n = kTcpSocket.read(socketFd, buf + received, len - received, deadline);
        if (n == ostrel::kTimedOut) break;
        logPlain("bytes_read=%d", n);
        if (n < 0) {
            if (kTcpSocket.interrupted()) continue;
            return -1;
        }
        if (n == 0) break;
        received += n;
    }
    logPlain("pBuf[0]=%02x", len > 0 && buf != nullptr ? buf[0] : 0);
    return received;
}
