#include "binding/tool_binding.h"

#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <variant>

#include "binding/port_name.h"
#include "binding/socket_connect.h"
#include "ostrel.h"

namespace ostrel::binding {

namespace {

// The SDK keeps one session per process; these say which handle stands for it.
PrinterHandle liveHandle = 0;  // 0: no session
PrinterHandle lastIssued = 0;
// The live session's network printer, to connect again when it closed the connection.
std::optional<NetworkPort> liveNetwork;

void logLine(const std::string &text) { DoLog(text.c_str(), static_cast<int>(text.size())); }

PrinterHandle issueHandle() {
    lastIssued = lastIssued == INT32_MAX ? 1 : lastIssued + 1;
    liveHandle = lastIssued;
    return liveHandle;
}

// False when the session's USB interface could not be released: the SDK then keeps the
// device open, and opening over it would leak the device handle and its context.
bool endLiveSession() {
    if (liveHandle == 0) return true;
    ClosePort();
    if (gDev_handle != nullptr) {
        logLine("POS_Port_OpenA() the open USB session cannot be closed");
        return false;
    }
    liveHandle = 0;
    liveNetwork.reset();
    return true;
}

int openSerial(const SerialPort &port) {
    if (OpenPort(PORT_SERIAL, port.device.c_str()) != 0) return kPortNotOpened;
    Kvex_set_speed(port.speed);
    // Upper-case 'N' would leave the input parity check on; 'n' is "no parity" without it.
    const int parity = port.parity == 'N' ? 'n' : port.parity;
    if (Kvex_set_parity(port.dataBits, port.stopBits, parity) != 0) {
        ClosePort();
        return kLineNotSet;
    }
    return 0;
}

int openUsb() { return OpenPort(PORT_USB, "KX-USB1") == 0 ? 0 : kPortNotOpened; }

// The SDK's own network open takes only dotted-decimal addresses on port 9100; the
// binding connects (any host name, any port, bounded wait) and hands the connected
// socket to the SDK's network transport, which then writes, reads and closes it.
int openNetwork(const NetworkPort &port) {
    const std::string endpoint = port.host + ":" + std::to_string(port.port);
    bool unknownHost = false;
    const int fd = socket::connectTo(port.host, port.port, std::chrono::milliseconds(kConnectTimeoutMs), &unknownHost);
    if (fd < 0) {
        logLine(unknownHost ? "POS_Port_OpenA() host not found: " + port.host
                            : "POS_Port_OpenA() cannot connect to " + endpoint);
        return kPortNotOpened;
    }
    socketFd = fd;
    setAttribute(PORT_NET);
    logLine("POS_Port_OpenA() connected to " + endpoint + " socketFd=" + std::to_string(fd));
    return 0;
}

struct Opener {
    int operator()(const SerialPort &port) const { return openSerial(port); }
    int operator()(const UsbPort &) const { return openUsb(); }
    int operator()(const NetworkPort &port) const { return openNetwork(port); }
};

// Network printers close a connection that stayed idle too long, and a restarted printer
// or a network drop ends it too; the tools keep their handle for the whole run. So a live
// network session without a standing connection connects again before each call, once
// per call (bounded like the open): the session heals as soon as the printer answers.
void reconnectIfClosed() {
    if (!liveNetwork) return;
    if (socketFd >= 0) {
        if (!socket::peerClosed(socketFd)) return;
        logLine("POS_Port_OpenA() the printer closed the connection: connecting again");
        ClosePort();
    } else {
        logLine("POS_Port_OpenA() no connection to the printer: connecting again");
    }
    openNetwork(*liveNetwork);
}

bool isLive(PrinterHandle handle) {
    if (liveHandle == 0 || handle != liveHandle) return false;
    reconnectIfClosed();
    return true;
}

}  // namespace

PrinterHandle POS_Port_OpenA(const char *name, int portType, int, int) {
    std::optional<PortName> port = name != nullptr ? parsePortName(name, portType) : std::nullopt;
    if (!port) return kBadPortName;
    if (!endLiveSession()) return kPortNotOpened;
    const int result = std::visit(Opener{}, *port);
    if (result != 0) return result;
    if (const auto *network = std::get_if<NetworkPort>(&*port)) liveNetwork = *network;
    return issueHandle();
}

int POS_Output_PrintData(PrinterHandle handle, const unsigned char *bytes, int count) {
    return isLive(handle) ? ::POS_Output_PrintData(bytes, count) : kNotLiveHandle;
}

int POS_Control_SetLineSpace(PrinterHandle handle, int dots) {
    return isLive(handle) ? ::POS_Control_SetLineSpace(dots) : kNotLiveHandle;
}

int POS_Control_PrintTestpage(PrinterHandle handle) {
    return isLive(handle) ? ::POS_Control_PrintTestpage() : kNotLiveHandle;
}

int POS_Control_CutPaper(PrinterHandle handle, int mode, int feedLines) {
    return isLive(handle) ? ::POS_Control_CutPaper(mode, feedLines) : kNotLiveHandle;
}

int POS_Output_PrintStringA(PrinterHandle handle, const char *text) {
    return isLive(handle) ? ::POS_Output_PrintString(text) : kNotLiveHandle;
}

int POS_Output_SendLocalFileA(PrinterHandle handle, const char *path) {
    return isLive(handle) ? ::POS_Output_SendLocalFile(path) : kNotLiveHandle;
}

int POS_Control_CashDraw(PrinterHandle handle, int pin, int onTime, int offTime) {
    return isLive(handle) ? ::POS_Control_CashDraw(pin, onTime, offTime) : kNotLiveHandle;
}

int POS_Status_RTQueryTypeStatus(PrinterHandle handle, int type) {
    if (!isLive(handle)) return kNotLiveHandle;
    const int status = ::POS_Status_RTQueryTypeStatus(type);
    if (type != QPrinterStatus || status < 0) return status;
    // Bit 2 of the printer status byte: the drawer connector's pin 3 is high while the
    // drawer is shut.
    return status != 0 ? kDrawerClosed : kDrawerOpen;
}

bool printerAnswers(const std::string &host, int port, int timeoutMs) {
    const int fd = socket::connectTo(host, port, std::chrono::milliseconds(timeoutMs));
    if (fd < 0) return false;
    socket::close(fd);
    return true;
}

bool sessionConnected(PrinterHandle handle) { return isLive(handle) && (!liveNetwork || socketFd >= 0); }

}  // namespace ostrel::binding
