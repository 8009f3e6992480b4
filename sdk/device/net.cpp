// Network transport: the printer's raw byte stream over one TCP connection to port 9100.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "device/log_text.h"
#include "ostrel.h"

using ostrel::consoleLine;
using ostrel::logPlain;
using ostrel::logPrinter;

extern "C" {
OSTREL_API int socketFd = -1;
}

namespace {

constexpr unsigned short kPrinterPort = 9100;

// A failed open keeps no descriptor, so retries leak nothing.
int abandonSocket() {
    close(socketFd);
    socketFd = -1;
    return -1;
}

}  // namespace

extern "C" OSTREL_API int Kvex_net_open(const char *ipText) {
    socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    logPlain("socketFd=%d", socketFd);
    if (socketFd < 0) {
        socketFd = -1;
        consoleLine("Create Socket Failed!");
        return -1;
    }

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPrinterPort);
    if (ipText == nullptr || inet_aton(ipText, &address.sin_addr) == 0) {
        consoleLine("Server IP Address Error! ");
        return abandonSocket();
    }

    int ret = connect(socketFd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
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
    close(socketFd);
    socketFd = -1;
    logPrinter("Kvex_net_close() finished.");
    return 0;
}

extern "C" OSTREL_API int Kvex_net_write(const unsigned char *data, int len) {
    const unsigned char *next = data;
    int remaining = len;
    while (remaining > 0) {
        // MSG_NOSIGNAL: a printer that closed the connection yields -1, not SIGPIPE.
        ssize_t written = send(socketFd, next, static_cast<size_t>(remaining), MSG_NOSIGNAL);
        logPlain("written_bytes=%d", static_cast<int>(written));
        if (written <= 0) {
            if (written < 0 && errno == EINTR) continue;
            return -1;
        }
        next += written;
        remaining -= static_cast<int>(written);
    }
    return len;
}

extern "C" OSTREL_API int Kvex_net_read(unsigned char *buf, int len) {
    int received = 0;
    while (received < len) {
        logPlain("socketFd=%d", socketFd);
        ssize_t n = recv(socketFd, buf + received, static_cast<size_t>(len - received), 0);
        logPlain("bytes_read=%d", static_cast<int>(n));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        received += static_cast<int>(n);
    }
    logPlain("pBuf[0]=%02x", len > 0 && buf != nullptr ? buf[0] : 0);
    return received;
}
