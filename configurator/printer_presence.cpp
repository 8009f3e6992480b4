#include "printer_presence.h"

#include "config_functions.h"
#include "serial_port_presence.h"
#include "tool_binding.h"

namespace configurator {

namespace {

namespace binding = ostrel::binding;

class UsbPresence final : public PrinterPresence {
public:
    Sighting look(std::optional<binding::PrinterHandle>) override {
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

class NetworkPresence final : public PrinterPresence {
public:
    NetworkPresence(binding::PrinterChoice printer, binding::NetworkEndpoint endpoint)
        : printer_(std::move(printer)), endpoint_(std::move(endpoint)) {}
    Sighting look(std::optional<binding::PrinterHandle> held) override {
        // While the monitor holds a session, that session tells: the status must not say
        // connected over a session that has no connection, and a printer serves one
        // connection at a time, so a probe of our own would only queue behind it.
        const bool present = held ? binding::sessionConnected(*held)
                                  : binding::printerAnswers(endpoint_.host, endpoint_.port, kProbeTimeoutMs);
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
    Sighting look(std::optional<binding::PrinterHandle>) override {
        return {serialPortPresent(node_), printer_, "MTX-R410 Conectada Serial " + printer_.name};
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
