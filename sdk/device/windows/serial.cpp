// Serial transport on the Win32 communications API: the printer's byte stream over a COM
// port opened by name ("COM3", "\\.\COM12"), with the line settings and waits of the
// other systems' transport.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

#include "device/log_text.h"
#include "device/transport_blocks.h"
#include "ostrel.h"

using ostrel::kBlockSize;
using ostrel::logPrinter;
using ostrel::PortLock;

extern "C" {
OSTREL_API int serialFd = -1;
OSTREL_API extern const int name_arr[OSTREL_SPEED_COUNT] = {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200, 300};
// The communications API takes the speed in bit/s.
OSTREL_API extern const int speed_arr[OSTREL_SPEED_COUNT] = {CBR_115200, CBR_57600, CBR_38400, CBR_19200, CBR_9600,
                                                             4800,       CBR_2400,  CBR_1200,  CBR_300};
}

namespace {

// A read attempt that brings less than wanted waits this long before the next one.
constexpr auto kReadPause = std::chrono::seconds(1);

HANDLE line() { return serialFd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(static_cast<INT_PTR>(serialFd)); }

// "COM10" and above open only through the device namespace; a name that already is a
// path is taken as it is.
std::string devicePath(const char *name) {
    const std::string given(name);
    if (given.rfind("\\\\", 0) == 0) return given;
    return "\\\\.\\" + given;
}

int writeToLine(const unsigned char *data, int len) {
    DWORD written = 0;
    if (!WriteFile(line(), data, static_cast<DWORD>(len), &written, nullptr)) return -1;
    return static_cast<int>(written);
}

// Reads return at once with whatever has arrived (the read's attempts do the waiting);
// a write may take as long as its bytes need at the slowest speed, plus a margin.
bool setReturnAtOnce() {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 40;
    timeouts.WriteTotalTimeoutConstant = 2000;
    return SetCommTimeouts(line(), &timeouts) != 0;
}

// Character size, parity and stop bits on the local copy of the line settings;
// 0, or the result code of the first argument that is refused.
int applyFraming(DCB &options, int databits, int stopbits, int parity) {
    options.fBinary = TRUE;
    options.fOutX = FALSE;
    options.fInX = FALSE;
    options.fErrorChar = FALSE;
    options.fNull = FALSE;

    switch (databits) {
        case 7:
        case 8: options.ByteSize = static_cast<BYTE>(databits); break;
        default:
            logPrinter("Kvex_set_Parity() Unsupported data size.");
            return -2;
    }

    switch (parity) {
        case 'n':
        case 'N':
            options.Parity = NOPARITY;
            options.fParity = FALSE;
            break;
        case 'o':
        case 'O':
            options.Parity = ODDPARITY;
            options.fParity = TRUE;
            break;
        case 'e':
        case 'E':
            options.Parity = EVENPARITY;
            options.fParity = TRUE;
            break;
        case 's':
        case 'S':
            options.Parity = SPACEPARITY;
            options.fParity = FALSE;
            break;
        default:
            logPrinter("Kvex_set_Parity() Unsupported parity.");
            return -3;
    }

    switch (stopbits) {
        case 1: options.StopBits = ONESTOPBIT; break;
        case 2: options.StopBits = TWOSTOPBITS; break;
        default:
            logPrinter("Kvex_set_Parity() Unsupported stop bits.");
            return -4;
    }

    // Only the lower-case 'n' leaves the input parity check off.
    if (parity != 'n') options.fParity = TRUE;
    return 0;
}

}  // namespace

extern "C" OSTREL_API int Kvex_serial_open(const char *path) {
    logPrinter("Kvex_serial_open() begin...");
    InitGlobalVar();
    PortLock lock;
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (path != nullptr) {
        // Not shared, not inherited by programs the application starts.
        opened = CreateFileA(devicePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (opened == INVALID_HANDLE_VALUE) {
        serialFd = -1;
        logPrinter("Kvex_serial_open() Can't Open Serial Port, return -1");
        return -1;
    }
    serialFd = static_cast<int>(reinterpret_cast<INT_PTR>(opened));
    setReturnAtOnce();
    logPrinter("Kvex_serial_open() finished.");
    return 0;
}

extern "C" OSTREL_API int Kvex_serial_close(void) {
    logPrinter("Kvex_serial_close() begin...");
    if (serialFd == -1) {
        logPrinter("Kvex_serial_close() serialFd==-1");
        return -1;
    }
    CloseHandle(line());
    serialFd = -1;
    logPrinter("Kvex_serial_close() finished.");
    return 0;
}

extern "C" OSTREL_API int Kvex_serial_write(const unsigned char *data, int len) {
    logPrinter("Kvex_serial_write() begin...");
    if (len < 0) {
        logPrinter("Kvex_serial_write() pBufLen<0,pBufLen=%d", len);
        return -1;
    }
    if (len == 0) {
        logPrinter("Kvex_serial_write() pBufLen=0");
        return 0;
    }

    PortLock lock;
    const ostrel::WriteBlocks blocks = ostrel::splitIntoBlocks(len);
    logPrinter("Kvex_serial_write() pBufLen=%d,divInt=%d,modInt=%d", len, blocks.full, blocks.rest);
    int i = 0;
    for (; i < blocks.full; ++i) {
        int ret = writeToLine(data + i * kBlockSize, kBlockSize);
        if (ret != kBlockSize) {
            logPrinter("Kvex_serial_write() write() fail! i=%d,ret=%d", i, ret);
            return -2;
        }
    }
    logPrinter("Kvex_serial_write() write() ok! i=%d,divInt=%d,modInt=%d", i, blocks.full, blocks.rest);
    if (blocks.rest > 0) {
        int ret = writeToLine(data + blocks.full * kBlockSize, blocks.rest);
        if (ret != blocks.rest) {
            logPrinter("Kvex_serial_write() write() fail2! ret=%d,modInt=%d", ret, blocks.rest);
            return -3;
        }
    }
    logPrinter("Kvex_serial_write() finished.");
    return len;
}

extern "C" OSTREL_API int Kvex_serial_read(unsigned char *buf, int len, int attempts) {
    logPrinter("Kvex_serial_read() begin...");
    if (len < 0) {
        logPrinter("Kvex_serial_read() pBufLen<0,pBufLen=%d", len);
        return -1;
    }
    if (len == 0 || buf == nullptr) {
        logPrinter("Kvex_serial_read()  (pBufLen==0)||(pBuf==NULL) pBufLen=%d", len);
        return 0;
    }

    const int tries = attempts > 0 ? attempts : 1;
    PortLock lock;
    int count = 0;
    for (int ii = 0; ii < tries; ++ii) {
        const int wanted = std::min(len - count, kBlockSize);
        DWORD got = 0;
        const int ret = ReadFile(line(), buf + count, static_cast<DWORD>(wanted), &got, nullptr) ? static_cast<int>(got) : -1;
        logPrinter("Kvex_serial_read() 1 read() ii=%d,ret=%d", ii, ret);
        if (ret > 0) {
            logPrinter("Kvex_serial_read() 2 read() ii=%d,ret=%d", ii, ret);
            count += ret;
        }
        if (count == len) break;
        std::this_thread::sleep_for(kReadPause);
    }
    logPrinter("Kvex_serial_read() finished. count=%d,pBuf[0]=%02x", count, buf[0]);
    return count;
}

extern "C" OSTREL_API void Kvex_set_speed(int speed) {
    DCB options{};
    options.DCBlength = sizeof options;
    if (!GetCommState(line(), &options)) return;
    for (std::size_t i = 0; i < OSTREL_SPEED_COUNT; ++i) {
        if (name_arr[i] != speed) continue;
        PurgeComm(line(), PURGE_RXCLEAR | PURGE_TXCLEAR);
        options.BaudRate = static_cast<DWORD>(speed_arr[i]);
        if (!SetCommState(line(), &options)) {
            logPrinter("Kvex_set_speed() finished.");
            return;
        }
        PurgeComm(line(), PURGE_RXCLEAR | PURGE_TXCLEAR);
    }
}

extern "C" OSTREL_API int Kvex_set_parity(int databits, int stopbits, int parity) {
    DCB options{};
    options.DCBlength = sizeof options;
    if (!GetCommState(line(), &options)) {
        logPrinter("Kvex_set_Parity() SetupSerial 1.");
        return -1;
    }
    int ret = applyFraming(options, databits, stopbits, parity);
    if (ret != 0) return ret;

    PurgeComm(line(), PURGE_RXCLEAR);
    if (!SetCommState(line(), &options) || !setReturnAtOnce()) {
        logPrinter("Kvex_set_Parity() SetupSerial 3.");
        return -5;
    }
    return 0;
}
