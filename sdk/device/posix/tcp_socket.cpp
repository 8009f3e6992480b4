// The TCP socket on POSIX.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "device/os_backend.h"

namespace ostrel {

namespace {

bool start() { return true; }

int openSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

void closeSocket(int s) { close(s); }

// Waits until the socket has `events` or the deadline passes; false on time-out or error.
bool waitFor(int s, short events, Deadline deadline) {
    for (;;) {
        pollfd wait{s, events, 0};
        const int ready = poll(&wait, 1, msLeft(deadline));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

Connection connectTo(int s, const char *ipText, unsigned short port, Deadline deadline) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_aton(ipText, &address.sin_addr) == 0) return Connection::BadAddress;

    const int flags = fcntl(s, F_GETFL);
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
    int ret = connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    if (ret < 0 && errno == EINPROGRESS) {
        int error = 0;
        socklen_t length = sizeof error;
        const bool ready = waitFor(s, POLLOUT, deadline);
        ret = ready && getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? 0 : -1;
    }
    fcntl(s, F_SETFL, flags);
    return ret == 0 ? Connection::Made : Connection::Failed;
}

int writeSocket(int s, const unsigned char *data, int len) {
    // MSG_NOSIGNAL: a printer that closed the connection yields -1, not SIGPIPE.
    return static_cast<int>(send(s, data, static_cast<std::size_t>(len), MSG_NOSIGNAL));
}

int readSocket(int s, unsigned char *buf, int len, Deadline deadline) {
    if (s >= 0 && !waitFor(s, POLLIN, deadline)) return kTimedOut;
    return static_cast<int>(recv(s, buf, static_cast<std::size_t>(len), 0));
}

bool interrupted() { return errno == EINTR; }

}  // namespace

const TcpSocketBackend kTcpSocket = {start, openSocket, closeSocket, connectTo, writeSocket, readSocket, interrupted};

}  // namespace ostrel
