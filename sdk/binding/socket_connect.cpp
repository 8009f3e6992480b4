// Bounded TCP connections on POSIX sockets.
#include "binding/socket_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ostrel::binding::socket {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// Connects by `deadline`, so that a switched-off printer costs seconds, not minutes.
int connectBy(const addrinfo &address, Deadline deadline) {
    // Non-blocking from the start, so connect returns at once and the waiting is left to poll,
    // which takes a timeout.
    int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (fd < 0) return -1;
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        pollfd wait{fd, POLLOUT, 0};
        int ready;
        do {
            // Worked out again on each pass, so repeated signals cannot stretch the wait. The
            // floor of 0 matters because poll takes a negative timeout as no limit.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            ready = poll(&wait, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        } while (ready < 0 && errno == EINTR);
        int error = 0;
        socklen_t length = sizeof error;
        // Writable means only that the attempt has ended; SO_ERROR says whether it succeeded. A
        // timeout leaves ready at 0 and fails here too.
        if (ready != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            ::close(fd);
            return -1;
        }
    }
    // The SDK's transport expects blocking sends and reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

int connectTo(const std::string &host, int port, std::chrono::milliseconds limit, bool *unknownHost) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    const bool resolved = getaddrinfo(host.c_str(), service.c_str(), &hints, &found) == 0;
    if (unknownHost != nullptr) *unknownHost = !resolved;
    if (!resolved) return -1;
    // The clock starts after the lookup, whose time is not counted. All addresses share the
    // deadline: with a limit of 3000 ms, a first address that uses 2000 leaves about 1000 for the
    // rest.
    const Deadline deadline = std::chrono::steady_clock::now() + limit;
    int fd = -1;
    for (const addrinfo *address = found; address != nullptr && fd < 0; address = address->ai_next) {
        fd = connectBy(*address, deadline);
    }
    freeaddrinfo(found);
    return fd;
}

bool peerClosed(int fd) {
    // POLLRDHUP is reported only when asked for, POLLHUP and POLLERR always. Unread data alone
    // sets none of them.
    pollfd check{fd, POLLRDHUP, 0};
    return poll(&check, 1, 0) == 1 && (check.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void close(int fd) { ::close(fd); }

}  // namespace ostrel::binding::socket
