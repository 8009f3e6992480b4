// Serial transport: the printer's byte stream over a serial line opened by name, over
// the system's serial line backend.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <thread>

#include "device/log_text.h"
#include "device/os_backend.h"
#include "device/transport_frame.h"
#include "ostrel.h"

using ostrel::kBlockSize;
using ostrel::kSerialLine;
using ostrel::LineSetup;
using ostrel::logPrinter;
using ostrel::PortLock;

extern "C" {
OSTREL_API int serialFd = -1;
OSTREL_API extern const int name_arr[OSTREL_SPEED_COUNT] = {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200, 300};
}

namespace {

// A read attempt that brings less than wanted waits this long before the next one.
constexpr auto kReadPause = std::chrono::seconds(1);

struct ParityCode {
    int code;
    ostrel::Parity parity;
};

constexpr ParityCode kParityCodes[] = {
    {'n', ostrel::Parity::None}, {'N', ostrel::Parity::None}, {'o', ostrel::Parity::Odd},
    {'O', ostrel::Parity::Odd},  {'e', ostrel::Parity::Even}, {'E', ostrel::Parity::Even},
    {'s', ostrel::Parity::Space}, {'S', ostrel::Parity::Space},
};

// The framing the arguments ask for, or the result code of the first one refused, with
// its line logged: data bits first, then parity, then stop bits.
int decideFraming(int databits, int stopbits, int parity, ostrel::Framing &framing) {
    if (databits != 7 && databits != 8) {
        logPrinter("Kvex_set_Parity() Unsupported data size.");
        return -2;
    }
    const ParityCode *known = std::find_if(std::begin(kParityCodes), std::end(kParityCodes),
                                           [parity](const ParityCode &row) { return row.code == parity; });
    if (known == std::end(kParityCodes)) {
        logPrinter("Kvex_set_Parity() Unsupported parity.");
        return -3;
    }
    if (stopbits != 1 && stopbits != 2) {
        logPrinter("Kvex_set_Parity() Unsupported stop bits.");
        return -4;
    }
    // Only the lower-case 'n' leaves the input parity check off.
    framing = {databits, known->parity, stopbits, parity != 'n'};
    return 0;
}

}  // namespace

extern "C" OSTREL_API int Kvex_serial_open(const char *path) {
    logPrinter("Kvex_serial_open() begin...");
    InitGlobalVar();
    PortLock lock;
    serialFd = path != nullptr ? kSerialLine.open(path) : -1;
    if (serialFd < 0) {
        serialFd = -1;
        logPrinter("Kvex_serial_open() Can't Open Serial Port, return -1");
        return -1;
    }
    logPrinter("Kvex_serial_open() finished.");
    return 0;
}

extern "C" OSTREL_API int Kvex_serial_close(void) {
    return ostrel::closeHeld("Kvex_serial_close", "serialFd", serialFd, kSerialLine.close);
}

extern "C" OSTREL_API int Kvex_serial_write(const unsigned char *data, int len) {
    int result = 0;
    if (!ostrel::bytesToWrite("Kvex_serial_write", len, result)) return result;

    PortLock lock;
    const ostrel::WriteBlocks blocks = ostrel::blocksLogged("Kvex_serial_write", len);
    int i = 0;
    for (; i < blocks.full; ++i) {
        int ret = kSerialLine.write(serialFd, data + i * kBlockSize, kBlockSize);
        if (ret != kBlockSize) {
            logPrinter("Kvex_serial_write() write() fail! i=%d,ret=%d", i, ret);
            return -2;
        }
    }
    logPrinter("Kvex_serial_write() write() ok! i=%d,divInt=%d,modInt=%d", i, blocks.full, blocks.rest);
    if (blocks.rest > 0) {
        int ret = kSerialLine.write(serialFd, data + blocks.full * kBlockSize, blocks.rest);
        if (ret != blocks.rest) {
            logPrinter("Kvex_serial_write() write() fail2! ret=%d,modInt=%d", ret, blocks.rest);
            return -3;
        }
    }
    logPrinter("Kvex_serial_write() finished.");
    return len;
}

extern "C" OSTREL_API int Kvex_serial_read(unsigned char *buf, int len, int attempts) {
    if (!ostrel::transferStarts("Kvex_serial_read", len)) return -1;
    if (len == 0 || buf == nullptr) {
        logPrinter("Kvex_serial_read()  (pBufLen==0)||(pBuf==NULL) pBufLen=%d", len);
        return 0;
    }

    const int tries = attempts > 0 ? attempts : 1;
    PortLock lock;
    int count = 0;
    for (int ii = 0; ii < tries; ++ii) {
        const int wanted = std::min(len - count, kBlockSize);
        // Each attempt takes what the line holds now; the pause between them is the wait.
        const int ret = kSerialLine.read(serialFd, buf + count, wanted, ostrel::kNoWait);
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
    for (std::size_t i = 0; i < OSTREL_SPEED_COUNT; ++i) {
        if (name_arr[i] != speed) continue;
        const LineSetup done = kSerialLine.setSpeed(serialFd, speed_arr[i]);
        if (done == LineSetup::NotApplied) logPrinter("Kvex_set_speed() finished.");
        if (done != LineSetup::Done) return;
    }
}

extern "C" OSTREL_API int Kvex_set_parity(int databits, int stopbits, int parity) {
    // A line whose settings cannot be read fails before any argument is looked at.
    if (!kSerialLine.readable(serialFd)) {
        logPrinter("Kvex_set_Parity() SetupSerial 1.");
        return -1;
    }
    ostrel::Framing framing{};
    const int refused = decideFraming(databits, stopbits, parity, framing);
    if (refused != 0) return refused;
    switch (kSerialLine.setFraming(serialFd, framing)) {
        case LineSetup::Done: return 0;
        case LineSetup::NotRead:
            logPrinter("Kvex_set_Parity() SetupSerial 1.");
            return -1;
        case LineSetup::NotApplied: break;
    }
    logPrinter("Kvex_set_Parity() SetupSerial 3.");
    return -5;
}
