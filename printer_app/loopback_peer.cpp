/*
 * Finds the user who owns the client end of a TCP connection by asking the kernel over netlink.
 * The two addresses of the accepted socket are read and brought to one family, then swapped into a
 * query that describes the connection as the client's socket sees it. One request and one answer
 * follow on a socket opened for this call alone. A failure at any step gives an empty result, so
 * the caller must handle an unknown owner.
 */
#include "loopback_peer.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace mtxapp {

namespace {

// An address as the family the client's socket has: a v4-mapped IPv6 address is the
// IPv4 client of a dual-stack listener.
int familyOf(sockaddr_storage &address) {
    if (address.ss_family == AF_INET6) {
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            sockaddr_in v4{};
            v4.sin_family = AF_INET;
            v4.sin_port = v6->sin6_port;
            std::memcpy(&v4.sin_addr, v6->sin6_addr.s6_addr + 12, 4);
            // Rewrites the caller's address in place, family included, so that copyEnd later takes
            // its IPv4 branch.
            std::memcpy(&address, &v4, sizeof v4);
        }
    }
    return address.ss_family;
}

// Port and address stay in network byte order, as the query expects them. IPv4 fills only the
// first of the four address words; the others keep the zeros the query was initialised with.
void copyEnd(const sockaddr_storage &address, __be16 *port, __be32 *bytes) {
    if (address.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&address);
        *port = v4->sin_port;
        std::memcpy(bytes, &v4->sin_addr, 4);
    } else {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        *port = v6->sin6_port;
        std::memcpy(bytes, &v6->sin6_addr, 16);
    }
}

}  // namespace

std::optional<uid_t> loopbackPeerUser(int fd) {
    sockaddr_storage server{};
    sockaddr_storage client{};
    socklen_t size = sizeof server;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&server), &size) != 0) return std::nullopt;
    size = sizeof client;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&client), &size) != 0) return std::nullopt;
    const int family = familyOf(client);
    if (familyOf(server) != family || (family != AF_INET && family != AF_INET6)) return std::nullopt;

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // With no dump flag, the request asks for one exact socket rather than a list.
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = static_cast<__u8>(family);
    query.request.sdiag_protocol = IPPROTO_TCP;
    // One bit per TCP state, all set, so the state does not narrow the request.
    query.request.idiag_states = ~0U;
    // The client's socket, seen from its own end: its address is the source.
    copyEnd(client, &query.request.id.idiag_sport, query.request.id.idiag_src);
    copyEnd(server, &query.request.id.idiag_dport, query.request.id.idiag_dst);
    // The cookie would name one particular socket; without it, addresses and ports alone identify
    // the connection.
    query.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    query.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    const int monitor = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (monitor < 0) return std::nullopt;
    std::optional<uid_t> owner;
    alignas(nlmsghdr) char answer[8192];
    if (::send(monitor, &query, sizeof query, 0) == static_cast<ssize_t>(sizeof query)) {
        const ssize_t got = ::recv(monitor, answer, sizeof answer, 0);
        const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
        // The length is checked before the header is read. An error reply carries another message
        // type, so it leaves the owner empty.
        if (got >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(inet_diag_msg))) && NLMSG_OK(header, got) &&
            header->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
            const auto *message = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
            // The kernel answers for the socket asked about only; check it is the client's.
            copyEnd(client, &query.request.id.idiag_sport, query.request.id.idiag_src);
            if (message->id.idiag_sport == query.request.id.idiag_sport &&
                message->id.idiag_dport == query.request.id.idiag_dport) {
                owner = message->idiag_uid;
            }
        }
    }
    ::close(monitor);
    return owner;
}

}  // namespace mtxapp
