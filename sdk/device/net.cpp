// Network transport: the printer's raw byte stream over one TCP connection to port 9100.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
// A switched-off printer must not hold the caller for the system's two minutes, nor a
// printer that never answers for ever: the serial and USB transports are bounded too.
constexpr auto kConnectBound = std::chrono::milliseconds(3000);
constexpr auto kReadBound = std::chrono::milliseconds(5000);

using Deadline = std::chrono::steady_clock::time_point;

// Waits until the socket has `events` or the deadline passes; false on time-out or error.
bool waitFor(int fd, short events, Deadline deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, events, 0};
        const int ready = poll(&wait, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// connect() with kConnectBound; the socket is blocking again afterwards.
int connectBounded(int fd, const sockaddr_in &address) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int ret = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    if (ret < 0 && errno == EINPROGRESS) {
        int error = 0;
        socklen_t length = sizeof error;
        const bool ready = waitFor(fd, POLLOUT, std::chrono::steady_clock::now() + kConnectBound);
        ret = ready && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? 0 : -1;
    }
    fcntl(fd, F_SETFL, flags);
    return ret;
}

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

    int ret = connectBounded(socketFd, address);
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
    const Deadline deadline = std::chrono::steady_clock::now() + kReadBound;
    int received = 0;
    while (received < len) {
        logPlain("socketFd=%d", socketFd);
        // No descriptor at all: the receive below reports the error at once.
        if (socketFd >= 0 && !waitFor(socketFd, POLLIN, deadline)) break;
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
