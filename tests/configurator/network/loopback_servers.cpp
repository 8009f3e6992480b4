/*
 * Gives tests TCP endpoints on random loopback addresses, all obtained by binding port 0 and
 * asking the kernel which port it chose. The scripted HTTP server hands its bound socket to
 * libmicrohttpd, whose own thread gathers each request, records it and sends the current reply.
 * The test's thread sets that reply and copies the records, so one mutex guards both. The silent
 * listener keeps its socket without accepting, while an unused address is a bound one whose socket
 * was closed again.
 */
#include "loopback_servers.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <stdexcept>

namespace configurator::test {
namespace {

sockaddr_in randomLoopback() {
    static std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<std::uint32_t> host(0x010101, 0xFEFEFE);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(0x7F000000u | host(pick));
    return sa;
}

std::string addressOf(const sockaddr_in &sa) {
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(sa.sin_port));
}

// A socket bound to a port the kernel picks on a random loopback address.
int boundSocket(sockaddr_in &sa) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        sa = randomLoopback();
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0) {
            // Until this call `sa` still holds port 0; addressOf needs the real one.
            socklen_t length = sizeof sa;
            getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &length);
            return fd;
        }
        close(fd);
    }
    throw std::runtime_error("no free loopback address");
}

// An absent header is recorded as an empty string, so a test can check that none was sent.
std::string header(MHD_Connection *connection, const char *name) {
    const char *value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value != nullptr ? value : "";
}

}  // namespace

struct ScriptedHttpServer::Impl {
    // libmicrohttpd calls this several times for one request: first with an empty `*state`, then
    // once per piece of body, and last with `*size` 0, when the reply is due. The request under
    // construction travels in `*state` between the calls.
    static MHD_Result answer(void *self, MHD_Connection *connection, const char *url, const char *method,
                             const char *, const char *data, std::size_t *size, void **state) {
        auto &impl = *static_cast<Impl *>(self);
        if (*state == nullptr) {
            *state = new RecordedRequest{method, url, header(connection, MHD_HTTP_HEADER_CONTENT_TYPE),
                                         header(connection, MHD_HTTP_HEADER_AUTHORIZATION), {}};
            return MHD_YES;
        }
        auto &request = *static_cast<RecordedRequest *>(*state);
        // Setting the size to 0 tells the library that the whole piece was consumed.
        if (*size > 0) {
            request.body.append(data, *size);
            *size = 0;
            return MHD_YES;
        }
        ScriptedReply reply;
        {
            // Recording the request and copying the reply under one lock keeps replyWith from
            // falling between them. The response is then built from the copy without holding the
            // lock.
            std::lock_guard lock(impl.mutex);
            impl.requests.push_back(request);
            reply = impl.reply;
        }
        // The library must copy the body, because `reply` is gone when this function returns and
        // sending may happen later.
        MHD_Response *response = MHD_create_response_from_buffer(reply.body.size(), reply.body.data(), MHD_RESPMEM_MUST_COPY);
        if (!reply.location.empty()) MHD_add_response_header(response, MHD_HTTP_HEADER_LOCATION, reply.location.c_str());
        const MHD_Result queued = MHD_queue_response(connection, reply.status, response);
        // Drops only this function's reference; a queued response keeps its own until it is sent.
        MHD_destroy_response(response);
        return queued;
    }

    // Frees the request allocated on the first call, also when the connection broke before a
    // reply.
    static void completed(void *, MHD_Connection *, void **state, MHD_RequestTerminationCode) {
        delete static_cast<RecordedRequest *>(*state);
    }

    mutable std::mutex mutex;
    ScriptedReply reply;
    std::vector<RecordedRequest> requests;
    MHD_Daemon *daemon = nullptr;
};

ScriptedHttpServer::ScriptedHttpServer() : impl_(std::make_unique<Impl>()) {
    sockaddr_in sa{};
    const int fd = boundSocket(sa);
    if (listen(fd, 8) != 0) {
        // A constructor that throws never gets its destructor run, so the socket is closed by hand
        // here and below.
        close(fd);
        throw std::runtime_error("listen");
    }
    impl_->daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, 0, nullptr, nullptr,
                                     &Impl::answer, impl_.get(), MHD_OPTION_LISTEN_SOCKET, fd,
                                     MHD_OPTION_NOTIFY_COMPLETED, &Impl::completed, nullptr, MHD_OPTION_END);
    if (impl_->daemon == nullptr) {
        close(fd);
        throw std::runtime_error("cannot start the scripted HTTP server");
    }
    address_ = addressOf(sa);
}

// Stops the library's thread before impl_ is destroyed, since its callbacks use that object.
ScriptedHttpServer::~ScriptedHttpServer() { MHD_stop_daemon(impl_->daemon); }

void ScriptedHttpServer::replyWith(ScriptedReply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->reply = std::move(reply);
}

std::vector<RecordedRequest> ScriptedHttpServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

SilentListener::SilentListener() {
    sockaddr_in sa{};
    fd_ = boundSocket(sa);
    // Connections wait in the backlog, as nothing here calls accept.
    listen(fd_, 8);
    address_ = addressOf(sa);
}

SilentListener::~SilentListener() { close(fd_); }

std::string unusedAddress() {
    sockaddr_in sa{};
    const int fd = boundSocket(sa);
    close(fd);
    return addressOf(sa);
}

}  // namespace configurator::test
