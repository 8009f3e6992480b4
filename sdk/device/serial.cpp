// Serial transport: the printer's byte stream over a terminal device opened by path.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>

#include "device/log_text.h"
#include "device/transport_blocks.h"
#include "ostrel.h"

using ostrel::kBlockSize;
using ostrel::logPrinter;
using ostrel::PortLock;

extern "C" {
// The descriptor of the open line, or exactly -1 when there is none; Kvex_serial_close compares
// with that value.
OSTREL_API int serialFd = -1;
// Entry i here is the rate whose termios constant stands at entry i of speed_arr, so both tables
// must keep the same order: 9600 is entry 4, and speed_arr[4] is B9600.
OSTREL_API extern const int name_arr[OSTREL_SPEED_COUNT] = {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200, 300};
OSTREL_API extern const int speed_arr[OSTREL_SPEED_COUNT] = {B115200, B57600, B38400, B19200, B9600,
                                                      B4800,   B2400,  B1200,  B300};
}

namespace {

// A read attempt that brings less than wanted waits this long before the next one.
constexpr auto kReadPause = std::chrono::seconds(1);

// Makes one write call and does not retry. The result is -1 on failure or a count that may be
// below len, so callers compare it with the length they asked for.
int writeToLine(const unsigned char *data, int len) {
    return static_cast<int>(write(serialFd, data, static_cast<size_t>(len)));
}

// Character size, parity and stop bits on the local copy of the line settings;
// 0, or the result code of the first argument that is refused.
int applyFraming(termios &options, int databits, int stopbits, int parity) {
    // CS7 and CS8 are values of the multi-bit CSIZE field and are OR-ed in below, so the old size
    // has to be cleared first.
    options.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
    // Bytes must pass unchanged: no line assembly, echo or signal characters on input, and no
    // output processing such as LF becoming CR LF.
    options.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ISIG);
    options.c_oflag &= ~static_cast<tcflag_t>(OPOST);

    switch (databits) {
        case 7: options.c_cflag |= CS7; break;
        case 8: options.c_cflag |= CS8; break;
        default:
            logPrinter("Kvex_set_Parity() Unsupported data size.");
            return -2;
    }

    switch (parity) {
        case 'n':
        case 'N':
            options.c_cflag &= ~static_cast<tcflag_t>(PARENB);
            options.c_iflag &= ~static_cast<tcflag_t>(INPCK);
            break;
        case 'o':
        case 'O':
            options.c_cflag |= PARODD | PARENB;
            options.c_iflag |= INPCK;
            break;
        case 'e':
        case 'E':
            options.c_cflag |= PARENB;
            // The settings start from what the line has now, so PARODD may be left over from an
            // earlier odd setting and would keep the parity odd.
            options.c_cflag &= ~static_cast<tcflag_t>(PARODD);
            options.c_iflag |= INPCK;
            break;
        case 's':
        case 'S':
            // No parity bit is used here. CSTOPB is decided again by the stopbits switch below, so
            // two stop bits still take effect with 's'.
            options.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB);
            break;
        default:
            logPrinter("Kvex_set_Parity() Unsupported parity.");
            return -3;
    }

    switch (stopbits) {
        case 1: options.c_cflag &= ~static_cast<tcflag_t>(CSTOPB); break;
        case 2: options.c_cflag |= CSTOPB; break;
        default:
            logPrinter("Kvex_set_Parity() Unsupported stop bits.");
            return -4;
    }

    // Only the lower-case 'n' leaves the input parity check off.
    if (parity != 'n') options.c_iflag |= INPCK;
    return 0;
}

}  // namespace

extern "C" OSTREL_API int Kvex_serial_open(const char *path) {
    logPrinter("Kvex_serial_open() begin...");
    // Has to come before PortLock: InitGlobalVar sets up gPUsb_mutex anew and would wipe out a
    // lock already taken.
    InitGlobalVar();
    PortLock lock;
    // O_CLOEXEC: programs the application starts do not inherit the printer line.
    serialFd = path != nullptr ? open(path, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    // A null path arrives here as -1 as well, so it fails in the same way as a device that cannot
    // be opened.
    if (serialFd < 0) {
        serialFd = -1;
        logPrinter("Kvex_serial_open() Can't Open Serial Port, return -1");
        return -1;
    }
    logPrinter("Kvex_serial_open() finished.");
    return 0;
}

// Resetting serialFd makes a second close return -1 instead of closing a descriptor number the
// system may have given to something else.
extern "C" OSTREL_API int Kvex_serial_close(void) {
    logPrinter("Kvex_serial_close() begin...");
    if (serialFd == -1) {
        logPrinter("Kvex_serial_close() serialFd==-1");
        return -1;
    }
    close(serialFd);
    serialFd = -1;
    logPrinter("Kvex_serial_close() finished.");
    return 0;
}

// Returns len only when every block went out whole. A failed or short write ends the call with -2
// in a full block and -3 in the last, partial one; blocks before it have already been sent, so
// repeating the call would send them twice.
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
    // For len 2500 this gives full 2 and rest 452: writes at offsets 0 and 1024, then 452 bytes
    // from offset 2048.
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

// Collects up to len bytes in at most `attempts` reads (at least one) and returns the count, which
// may be short or 0. A failed read counts as one that brought nothing. The port lock is held
// throughout, pauses included, so other transfers wait.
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
        // One attempt takes at most kBlockSize bytes, so len 3000 needs at least three attempts
        // (1024, 1024, 952), with a pause after each of the first two.
        const int wanted = std::min(len - count, kBlockSize);
        const int ret = static_cast<int>(read(serialFd, buf + count, static_cast<size_t>(wanted)));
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

// Looks the rate up in name_arr and applies the constant at the same index; a rate that is not in
// the table leaves the line as it is.
extern "C" OSTREL_API void Kvex_set_speed(int speed) {
    termios options{};
    tcgetattr(serialFd, &options);
    for (std::size_t i = 0; i < OSTREL_SPEED_COUNT; ++i) {
        if (name_arr[i] != speed) continue;
        // Drops what is queued in both directions, so that no bytes from before the change are
        // handled at the new rate.
        tcflush(serialFd, TCIOFLUSH);
        cfsetispeed(&options, static_cast<speed_t>(speed_arr[i]));
        cfsetospeed(&options, static_cast<speed_t>(speed_arr[i]));
        if (tcsetattr(serialFd, TCSANOW, &options) != 0) {
            logPrinter("Kvex_set_speed() finished.");
            return;
        }
        tcflush(serialFd, TCIOFLUSH);
    }
}

// Works on a copy of the settings and applies it only once all three arguments are accepted, so a
// refused one (-2 data bits, -3 parity, -4 stop bits) leaves the line unchanged. -1 means the
// settings could not be read, -5 that they could not be set.
extern "C" OSTREL_API int Kvex_set_parity(int databits, int stopbits, int parity) {
    termios options{};
    if (tcgetattr(serialFd, &options) != 0) {
        logPrinter("Kvex_set_Parity() SetupSerial 1.");
        return -1;
    }
    int ret = applyFraming(options, databits, stopbits, parity);
    if (ret != 0) return ret;

    // Reads return at once with whatever has arrived; the read's attempts do the waiting.
    tcflush(serialFd, TCIFLUSH);
    options.c_cc[VTIME] = 0;
    options.c_cc[VMIN] = 0;
    if (tcsetattr(serialFd, TCSANOW, &options) != 0) {
        logPrinter("Kvex_set_Parity() SetupSerial 3.");
        return -5;
    }
    return 0;
}
