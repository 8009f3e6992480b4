// The serial line on the Win32 communications API: a COM port opened by name ("COM3",
// "\\.\COM12"), with the line settings and waits of the POSIX line.
#include <windows.h>

#include <string>

#include "device/os_backend.h"
#include "ostrel.h"

extern "C" {
// The communications API takes the speed in bit/s.
OSTREL_API extern const int speed_arr[OSTREL_SPEED_COUNT] = {CBR_115200, CBR_57600, CBR_38400, CBR_19200, CBR_9600,
                                                             4800,       CBR_2400,  CBR_1200,  CBR_300};
}

namespace ostrel {

namespace {

HANDLE handleOf(int line) { return line < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(static_cast<INT_PTR>(line)); }

// "COM10" and above open only through the device namespace; a name that already is a
// path is taken as it is.
std::string devicePath(const char *name) {
    const std::string given(name);
    if (given.rfind("\\\\", 0) == 0) return given;
    return "\\\\.\\" + given;
}

// Reads return at once with whatever has arrived (the read's attempts do the waiting);
// a write may take as long as its bytes need at the slowest speed, plus a margin.
COMMTIMEOUTS returnAtOnce() {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 40;
    timeouts.WriteTotalTimeoutConstant = 2000;
    return timeouts;
}

bool setReturnAtOnce(HANDLE line) {
    COMMTIMEOUTS timeouts = returnAtOnce();
    return SetCommTimeouts(line, &timeouts) != 0;
}

int openLine(const char *path) {
    // Not shared, not inherited by programs the application starts.
    const HANDLE opened = CreateFileA(devicePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return -1;
    setReturnAtOnce(opened);
    return static_cast<int>(reinterpret_cast<INT_PTR>(opened));
}

void closeLine(int line) { CloseHandle(handleOf(line)); }

int writeLine(int line, const unsigned char *data, int len) {
    DWORD written = 0;
    if (!WriteFile(handleOf(line), data, static_cast<DWORD>(len), &written, nullptr)) return -1;
    return static_cast<int>(written);
}

// A pause this long after a byte ends a reply.
constexpr DWORD kReplySilenceMs = 20;

int readOnce(HANDLE line, unsigned char *buf, int len) {
    DWORD got = 0;
    return ReadFile(line, buf, static_cast<DWORD>(len), &got, nullptr) ? static_cast<int>(got) : -1;
}

// With the deadline ahead, the read ends once the bytes that came are followed by a short
// silence, or with nothing when the deadline passes; the line returns at once again
// afterwards.
int readLine(int line, unsigned char *buf, int len, Deadline deadline) {
    const int waitMs = msLeft(deadline);
    if (waitMs == 0) return readOnce(handleOf(line), buf, len);
    COMMTIMEOUTS waiting = returnAtOnce();
    waiting.ReadIntervalTimeout = kReplySilenceMs;
    waiting.ReadTotalTimeoutConstant = static_cast<DWORD>(waitMs);
    if (!SetCommTimeouts(handleOf(line), &waiting)) return -1;
    const int ret = readOnce(handleOf(line), buf, len);
    setReturnAtOnce(handleOf(line));
    return ret;
}

bool readable(int line) {
    DCB options{};
    options.DCBlength = sizeof options;
    return GetCommState(handleOf(line), &options) != 0;
}

LineSetup setSpeed(int line, int speedCode) {
    DCB options{};
    options.DCBlength = sizeof options;
    if (!GetCommState(handleOf(line), &options)) return LineSetup::NotRead;
    PurgeComm(handleOf(line), PURGE_RXCLEAR | PURGE_TXCLEAR);
    options.BaudRate = static_cast<DWORD>(speedCode);
    if (!SetCommState(handleOf(line), &options)) return LineSetup::NotApplied;
    PurgeComm(handleOf(line), PURGE_RXCLEAR | PURGE_TXCLEAR);
    return LineSetup::Done;
}

// Character size, parity and stop bits on a copy of the line's settings, the bytes
// passed as they are (no flow control characters, no error or NUL replacement).
void applyFraming(DCB &options, const Framing &framing) {
    options.fBinary = TRUE;
    options.fOutX = FALSE;
    options.fInX = FALSE;
    options.fErrorChar = FALSE;
    options.fNull = FALSE;
    options.ByteSize = static_cast<BYTE>(framing.dataBits);
    switch (framing.parity) {
        case Parity::None: options.Parity = NOPARITY; break;
        case Parity::Odd: options.Parity = ODDPARITY; break;
        case Parity::Even: options.Parity = EVENPARITY; break;
        case Parity::Space: options.Parity = SPACEPARITY; break;
    }
    options.StopBits = framing.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    options.fParity = framing.checkInput ? TRUE : FALSE;
}

LineSetup setFraming(int line, const Framing &framing) {
    DCB options{};
    options.DCBlength = sizeof options;
    if (!GetCommState(handleOf(line), &options)) return LineSetup::NotRead;
    applyFraming(options, framing);
    PurgeComm(handleOf(line), PURGE_RXCLEAR);
    if (!SetCommState(handleOf(line), &options) || !setReturnAtOnce(handleOf(line))) return LineSetup::NotApplied;
    return LineSetup::Done;
}

}  // namespace

const SerialLineBackend kSerialLine = {openLine, closeLine, writeLine, readLine, readable, setSpeed, setFraming};

}  // namespace ostrel
