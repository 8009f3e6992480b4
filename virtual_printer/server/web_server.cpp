/*
 * Runs a small HTTP server on a libmicrohttpd thread that shows a printer's network settings and
 * accepts new ones. The constructor binds an IPv4 address and starts the daemon, which passes
 * requests to Impl::answer for routing by path. A GET is answered at once, while a posted form is
 * gathered over several calls in an Upload tied to the request, then parsed, stored in the printer
 * and reported. The printer is held by reference and used from the daemon's thread, so it must
 * outlive the server.
 */
#include "server/web_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <stdexcept>
#include <string_view>

#include "server/network_page.h"

namespace vp {
namespace {

// A settings form is well under a kilobyte.
constexpr std::size_t kMaxFormBytes = 8192;
// Unsigned because libmicrohttpd reads this variadic option as an unsigned int.
constexpr unsigned kConnectionTimeoutSeconds = 10;

constexpr std::string_view kSetupPath = "/setnetwork.htm";

// Form data kept between calls for one request; setup() allocates it and completed() frees it.
struct Upload {
    std::string body;
    bool tooLarge = false;
};

MHD_Result reply(MHD_Connection *connection, unsigned status, std::string_view body, const char *contentType,
                 const char *allow = nullptr) {
    // The body is copied because it is only a view, and sending goes on after this function has
    // returned.
    MHD_Response *response =
        MHD_create_response_from_buffer(body.size(), const_cast<char *>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    if (allow != nullptr) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, allow);
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    // Drops only this function's reference; a queued response stays alive until it has been sent.
    MHD_destroy_response(response);
    return queued;
}

MHD_Result text(MHD_Connection *connection, unsigned status, std::string_view body, const char *allow = nullptr) {
    return reply(connection, status, body, "text/plain; charset=utf-8", allow);
}

std::string describe(const NetworkSettings &network) {
    return "network settings: ip " + network.ipAddress + " mask " + network.subnetMask + " gateway " + network.gateway;
}

}  // namespace

struct WebServer::Impl {
    Impl(VirtualPrinter &p, std::function<void(const std::string &)> r) : printer(p), report(std::move(r)) {}

    ~Impl() {
        // Stopping the daemon ends its thread before printer and report go away, so no callback
        // can reach a destroyed Impl. It is null when the constructor threw before the daemon
        // started.
        if (daemon != nullptr) MHD_stop_daemon(daemon);
    }

    MHD_Result page(MHD_Connection *connection, std::string_view method) {
        if (method != MHD_HTTP_METHOD_GET && method != MHD_HTTP_METHOD_HEAD)
            return text(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed\n", "GET, HEAD");
        return reply(connection, MHD_HTTP_OK, networkPage(printer.network()), "text/html; charset=utf-8");
    }

    // Called once when the request's head has arrived, once per piece of the body, and
    // once more with none left: the answer goes out on that last call.
    MHD_Result setup(MHD_Connection *connection, std::string_view method, const char *data, std::size_t *size,
                     void **state) {
        if (method != MHD_HTTP_METHOD_POST)
            return text(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed\n", "POST");
        // The first call carries no body, so it only sets up the state; a reply here would come
        // before the form had been read.
        if (*state == nullptr) {
            *state = new Upload;
            return MHD_YES;
        }
        auto &upload = *static_cast<Upload *>(*state);
        if (*size > 0) {
            // With 8000 bytes held, a 300-byte piece would make 8300, over 8192, so it is dropped
            // and the flag set. The flag stays set, and later pieces are still consumed so that
            // the final call can answer 413.
            if (upload.body.size() + *size > kMaxFormBytes) upload.tooLarge = true;
            else upload.body.append(data, *size);
            *size = 0;
            return MHD_YES;
        }
        if (upload.tooLarge) return text(connection, MHD_HTTP_CONTENT_TOO_LARGE, "Form too large\n");
        const std::optional<NetworkSettings> network = parseNetworkForm(upload.body);
        if (!network) return text(connection, MHD_HTTP_BAD_REQUEST, "Bad request\n");
        printer.setNetwork(*network);
        report(describe(*network));
        return text(connection, MHD_HTTP_OK, "OK\n");
    }

    static MHD_Result answer(void *self, MHD_Connection *connection, const char *url, const char *method,
                             const char * /*version*/, const char *data, std::size_t *size, void **state) {
        Impl &impl = *static_cast<Impl *>(self);
        const std::string_view path = url;
        if (path == "/") return impl.page(connection, method);
        if (path == kSetupPath) return impl.setup(connection, method, data, size, state);
        return text(connection, MHD_HTTP_NOT_FOUND, "Not found\n");
    }

    static void completed(void *, MHD_Connection *, void **state, MHD_RequestTerminationCode) {
        // Requests that never reached the form's first call leave a null state, which delete
        // ignores.
        delete static_cast<Upload *>(*state);
        *state = nullptr;
    }

    VirtualPrinter &printer;
    std::function<void(const std::string &)> report;
    MHD_Daemon *daemon = nullptr;
};

WebServer::WebServer(VirtualPrinter &printer, const std::string &address, int port,
                     std::function<void(const std::string &)> report)
    : impl_(std::make_unique<Impl>(printer, std::move(report))) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    // Only dotted IPv4 notation passes; a host name such as "localhost" throws.
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) throw std::runtime_error("not an IPv4 address: " + address);
    // Requests can arrive before the constructor returns, so the callbacks rely on Impl alone,
    // which is complete by now, and not on endpoint_.
    impl_->daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, 0, nullptr, nullptr, &Impl::answer, impl_.get(),
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr *>(&sa),
        MHD_OPTION_NOTIFY_COMPLETED, &Impl::completed, nullptr,
        MHD_OPTION_CONNECTION_TIMEOUT, kConnectionTimeoutSeconds,
        MHD_OPTION_END);
    if (impl_->daemon == nullptr)
        throw std::runtime_error("cannot serve the web page on " + address + ":" + std::to_string(port));
    // Asks for the port actually bound, since with port 0 the system picks one.
    const MHD_DaemonInfo *info = MHD_get_daemon_info(impl_->daemon, MHD_DAEMON_INFO_BIND_PORT);
    endpoint_ = address + ":" + std::to_string(info != nullptr ? info->port : port);
}

WebServer::~WebServer() = default;

}  // namespace vp
