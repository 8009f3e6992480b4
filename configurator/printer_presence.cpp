#include "printer_presence.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config_functions.h"
#include "tool_binding.h"

namespace configurator {

namespace {

namespace binding = ostrel::binding;

class UsbPresence final : public PrinterPresence {
public:
    Sighting look(binding::PrinterHandle) override {
        std::string COMPort;
        Sighting sighting;
        sighting.present = USBDetect_MTXR410(COMPort);
        if (COMPort.empty()) {
            sighting.port = binding::defaultPrinter();
            sighting.status = "MTX-R410 Conectada USB";
        } else {
            sighting.port = {COMPort + ":9600,N,8,1", binding::kPortSerial};
            sighting.status = "MTX-R410 Conectada VCP " + COMPort;
        }
        return sighting;
    }
};

// A connection attempt of its own, closed at once; a tick must not hang on a silent host.
constexpr int kProbeTimeoutMs = 500;

bool answers(const std::string &host, const std::string &port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
    bool connected = false;
    for (const addrinfo *address = found; address != nullptr && !connected; address = address->ai_next) {
        int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, address->ai_addr, address->ai_addrlen) == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            pollfd wait{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            connected = poll(&wait, 1, kProbeTimeoutMs) == 1 &&
                        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

class NetworkPresence final : public PrinterPresence {
public:
    NetworkPresence(binding::PrinterChoice printer, binding::NetworkEndpoint endpoint)
        : printer_(std::move(printer)), endpoint_(std::move(endpoint)) {}
    Sighting look(binding::PrinterHandle live) override {
        // A printer serves one connection at a time: while the monitor holds one, that one
        // tells; a probe of our own would only queue behind it.
        const bool present = binding::sessionConnected(live) || answers(endpoint_.host, std::to_string(endpoint_.port));
        return {present, printer_, "MTX-R410 Conectada Ethernet " + printer_.name};
    }

private:
    binding::PrinterChoice printer_;
    binding::NetworkEndpoint endpoint_;
};

class SerialPresence final : public PrinterPresence {
public:
    SerialPresence(binding::PrinterChoice printer, std::string node)
        : printer_(std::move(printer)), node_(std::move(node)) {}
    Sighting look(binding::PrinterHandle) override {
        struct stat st{};
        return {stat(node_.c_str(), &st) == 0, printer_, "MTX-R410 Conectada Serial " + printer_.name};
    }

private:
    binding::PrinterChoice printer_;
    std::string node_;
};

}  // namespace

std::unique_ptr<PrinterPresence> usbPresence() { return std::make_unique<UsbPresence>(); }

std::unique_ptr<PrinterPresence> presenceOf(const binding::PrinterChoice &printer) {
    if (auto endpoint = binding::networkEndpointOf(printer)) {
        return std::make_unique<NetworkPresence>(printer, std::move(*endpoint));
    }
    if (auto node = binding::serialDeviceOf(printer)) return std::make_unique<SerialPresence>(printer, std::move(*node));
    return usbPresence();
}

}  // namespace configurator
