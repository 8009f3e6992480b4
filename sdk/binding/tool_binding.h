// The handle-based entry points through which the desktop tools reach the printer. Each
// call takes first the handle that POS_Port_OpenA returned and runs the SDK's C function
// of the same name on the one session that handle stands for. The names live in this
// namespace because libOstrel already exports the handle-less C functions under them.
//
// Handles: every successful open returns a new handle (1, 2, 3, ..., never 0), and only
// the newest one is live. A call with any other handle returns kNotLiveHandle and sends
// nothing. An open while a session is live closes that session first. There is no close
// entry point: the session ends when the next open replaces it or the process exits.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::binding {

using PrinterHandle = std::int32_t;

// Port types of POS_Port_OpenA and the names each takes.
//   kPortSerial   "COMn" (n from 1: COM1 is /dev/ttyS0, COM2 /dev/ttyS1, ...) or an
//                 absolute device path such as "/dev/ttyACM0", optionally followed by
//                 ":<speed>,<parity>,<data bits>,<stop bits>", e.g. "COM1:9600,N,8,1";
//                 without it the line runs at 9600,N,8,1. Speeds: 300, 1200, 2400, 4800,
//                 9600, 19200, 38400, 57600, 115200; parity N, E or O; 7 or 8 data bits;
//                 1 or 2 stop bits.
//   kPortUsb      "KX-USB1": the printer-class USB interface of the first MTX-R410 found.
//   kPortNetwork  "host" or "host:port": an IPv4 address or a host name; port 9100 when
//                 none is given. Connecting gives up kConnectTimeoutMs after the name
//                 was looked up, whatever number of addresses the name has. While the
//                 session has no connection (printers close idle ones; a printer that
//                 restarts or a network drop ends it too), each call connects again
//                 first, once, with the same handle, and fails when that fails.
inline constexpr int kPortSerial = 1000;
inline constexpr int kPortUsb = 1002;
inline constexpr int kPortNetwork = 1003;

inline constexpr int kDefaultNetworkPort = 9100;
inline constexpr int kConnectTimeoutMs = 3000;

// Results of POS_Port_OpenA below 0.
inline constexpr int kBadPortName = -1;    // unknown port type, or a name that type does not take
inline constexpr int kPortNotOpened = -2;  // the device, printer or host could not be opened or reached
inline constexpr int kLineNotSet = -3;     // the serial line's speed or framing could not be applied

// Result of every other entry point called with a handle that is not the live one.
inline constexpr int kNotLiveHandle = -100;

// Query types of POS_Status_RTQueryTypeStatus.
inline constexpr int QPrinterStatus = 1;
inline constexpr int QOfflineSstatus = 2;
inline constexpr int QErrorStatus = 3;
inline constexpr int QPaperSensor = 4;

// Type-1 results: the drawer as the printer's drawer sensor reports it.
inline constexpr int kDrawerOpen = 0;
inline constexpr int kDrawerClosed = 5;

// Opens the printer named by `name` on a port of type `portType`; the two trailing
// arguments are reserved and ignored. Returns the new live handle (> 0), or kBadPortName,
// kPortNotOpened or kLineNotSet; a refused name leaves a live session as it was, a failed
// open leaves none. A live USB session whose interface cannot be released stays live,
// and the open fails with kPortNotOpened, rather than leak the device.
PrinterHandle POS_Port_OpenA(const char *name, int portType, int reserved1, int reserved2);

// Each returns the SDK function's result (0 success, negative failure) or kNotLiveHandle.
int POS_Output_PrintData(PrinterHandle handle, const unsigned char *bytes, int count);
int POS_Control_SetLineSpace(PrinterHandle handle, int dots);
int POS_Control_PrintTestpage(PrinterHandle handle);
int POS_Control_CutPaper(PrinterHandle handle, int mode, int feedLines);
int POS_Output_PrintStringA(PrinterHandle handle, const char *text);
int POS_Output_SendLocalFileA(PrinterHandle handle, const char *path);
int POS_Control_CashDraw(PrinterHandle handle, int pin, int onTime, int offTime);

// Real-time status of the given type. For QPrinterStatus: kDrawerOpen or kDrawerClosed;
// for the other types the SDK's decoded value. A failed query gives the SDK's negative
// code unchanged, and kNotLiveHandle for a handle that is not the live one.
int POS_Status_RTQueryTypeStatus(PrinterHandle handle, int type);

// Not an entry point of the tools' SDK, but for their monitors: true when `handle` is the
// live session and its connection stands. A network session without a connection is
// connected again first (false when that fails). Asking this instead of opening a second
// connection matters to a printer that serves one connection at a time.
bool sessionConnected(PrinterHandle handle);
// Also for the monitors: true when a TCP connection to host:port (IPv4 address or name)
// succeeds within timeoutMs; the connection is closed at once.
bool printerAnswers(const std::string &host, int port, int timeoutMs);

}  // namespace ostrel::binding
