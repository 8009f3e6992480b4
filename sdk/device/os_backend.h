// The seam between the transports and the log, written once in sdk/device, and the
// operating system: one table of primitives per backend, filled by device/posix (termios,
// sockets, libusb, /tmp) or device/windows (the communications API, Winsock, the
// printer-class USB interface, %TEMP%), whichever the build compiles. Argument checks,
// locks, block splitting, result codes and log lines stay above it; the primitives log
// nothing, except the USB open and close, whose steps are the USB library's own (private
// to the SDK).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>

#include "device/deadline.h"

namespace ostrel {

// ---- Serial line ----

enum class Parity { None, Odd, Even, Space };

// The character framing, as Kvex_set_parity() decided it from its arguments.
struct Framing {
    int dataBits;        // 7 or 8
    Parity parity;
    int stopBits;        // 1 or 2
    bool checkInput;     // the input parity check
};

enum class LineSetup { Done, NotRead, NotApplied };

struct SerialLineBackend {
    // Opens the device by name for reading and writing, never as the process's controlling
    // terminal nor inherited by programs started later: its handle, or -1.
    int (*open)(const char *path);
    void (*close)(int line);
    // One write call: the count written, or -1.
    int (*write)(int line, const unsigned char *data, int len);
    // Waits until bytes have arrived or the deadline passes, then makes one read call of
    // at most len bytes: the count, 0 when nothing came, -1 on an error. With the
    // deadline passed it does not wait: the read returns as the line's settings make it.
    int (*read)(int line, unsigned char *buf, int len, Deadline deadline);
    // Whether the line's settings can be read at all.
    bool (*readable)(int line);
    // Both speeds to one of speed_arr's codes, pending bytes flushed before and after.
    LineSetup (*setSpeed)(int line, int speedCode);
    // The framing; unread input is discarded and reads return at once from then on.
    LineSetup (*setFraming)(int line, const Framing &framing);
};

extern const SerialLineBackend kSerialLine;

// ---- TCP socket ----

enum class Connection { Made, BadAddress, Failed };

// What a read gives when nothing arrived by its deadline (or the wait itself failed).
inline constexpr int kTimedOut = -2;

struct TcpSocketBackend {
    // Readies the socket library once per process; false when it cannot start.
    bool (*start)();
    // A blocking IPv4 stream socket not inherited by programs started later, or -1.
    int (*open)();
    void (*close)(int socket);
    // Connects to the dotted-decimal IPv4 address and port; gives up at the deadline.
    // The socket is blocking again afterwards.
    Connection (*connect)(int socket, const char *ipText, unsigned short port, Deadline deadline);
    // One send: the count sent, or -1 (a peer that closed the connection raises no signal).
    int (*write)(int socket, const unsigned char *data, int len);
    // Waits until bytes or the end of the stream arrive, or the deadline passes, then
    // makes one receive of at most len bytes: the count, 0 at the end of the stream, -1
    // on an error, kTimedOut when nothing came. A socket of -1 is not waited on: its
    // receive fails at once.
    int (*read)(int socket, unsigned char *buf, int len, Deadline deadline);
    // Whether the last failed call was interrupted by a signal.
    bool (*interrupted)();
};

extern const TcpSocketBackend kTcpSocket;

// ---- USB printer ----

enum class TransferEnd { Done, TimedOut, Failed };

struct UsbTransfer {
    TransferEnd end;
    int code;   // the library's own result, where it has one (0 otherwise)
    int moved;  // bytes that went
};

struct UsbPrinterBackend {
    // Finds the printer 0483:5720, opens it and takes its interface into gDev_handle (and
    // gCtx, where the library has one) and usbctrl: 0, or the open's result code (-1 to
    // -5) with its failing step logged; a failed open keeps nothing.
    int (*open)();
    // Gives the interface back and closes gDev_handle: 0, or -1 when the printer kept its
    // interface (logged).
    int (*close)();
    // One bulk OUT transfer that ends within timeoutMs; with no printer open it fails
    // without reaching the system.
    UsbTransfer (*write)(const unsigned char *data, int len, int timeoutMs);
    // One bulk IN transfer of at most len bytes that ends by the deadline, or Failed at
    // once with no printer open.
    UsbTransfer (*read)(unsigned char *buf, int len, Deadline deadline);
    // The call the write's lines name, and whether the failure lines carry `code` and the
    // read's last line the bytes that came.
    const char *transferCall;
    bool linesCarryCode;
    bool readLineCarriesCount;
};

extern const UsbPrinterBackend kUsbPrinter;

// ---- Log file ----

// The log file's name, in /tmp or the user's temporary folder.
inline constexpr const char *kLogFileName = "kvexLog.log";

struct LogFileBackend {
    // The log file, ready for a line at its end, and its size: the file held since the
    // last line while the path still names it, else the file opened anew; -1 when there
    // is none that the process may write into.
    int (*open)(off_t &size);
    // An exclusive lock on the whole file, across processes; false when not taken.
    bool (*lock)(int file);
    void (*unlock)(int file);
    // The file's size now; false when it cannot be told.
    bool (*size)(int file, off_t &size);
    // Cuts the file to nothing; false when it could not.
    bool (*empty)(int file);
    // Appends all len bytes, finishing a write that a signal interrupted; gives up on an
    // error.
    void (*append)(int file, const char *bytes, std::size_t len);
    void (*localTime)(std::time_t when, std::tm &local);
};

extern const LogFileBackend kLogFile;

}  // namespace ostrel
