// The printer's real-time status and the requests whose answers the application reads.
#include <algorithm>

#include "device/command.h"
#include "device/log_text.h"
#include "device/printer_input.h"
#include "escpos/command_frame.h"
#include "ostrel.h"

using ostrel::logPrinter;
using namespace ostrel::escpos;

namespace {

// How the answer to each real-time request (DLE EOT type) reduces to one condition.
struct StatusReduction {
    int bit;             // the condition's bit in the status byte
    int resultWhenSet;
    int invalidByteCode;  // returned for a byte that is not a status byte
};

constexpr StatusReduction kReductions[] = {
    {0x04, 4, -5},  // 1 printer status: drawer kick connector level
    {0x04, 2, -6},  // 2 off-line status: cover open
    {0x08, 3, -7},  // 3 error status: cutter error
    {0x40, 1, -8},  // 4 paper roll sensor status: paper end
};

// Bits 1 and 4 are set in every real-time status byte.
constexpr unsigned char kFixedBits = 0x12;

constexpr CommandRow kQueryTaskStatus{
    "POS_Status_QueryTaskStatus", Logging::Silent, {},
    // GS ( H, function 48, process identifier "1234".
    [](const Args &, unsigned char *out) {
        return putBytes(out, {GS, '(', 'H', 0x06, 0x00, 0x30, 0x30, '1', '2', '3', '4'});
    },
    -1};

constexpr CommandRow kPrinterId{
    "POS_Input_PrinterId", Logging::Silent, {},
    [](const Args &, unsigned char *out) { return putBytes(out, {GS, 'I', 0x42}); },
    -1};

// Reads the one-byte answer into gRcvBuf as readReply(1) does, past the automatic status
// messages that came before it.
int readStatusAnswer() {
    const auto readRest = [](unsigned char *into, int len) {
        const int received = ostrel::readReply(len);
        if (received > 0) std::copy(gRcvBuf, gRcvBuf + received, into);
        return received;
    };
    for (;;) {
        const int received = ostrel::readReply(1);
        if (received != 1 || !ostrel::keptAheadOfAnswer(gRcvBuf[0], readRest)) return received;
    }
}

}  // namespace

extern "C" OSTREL_API int POS_Status_RTQueryTypeStatus(int type) {
    logPrinter("POS_Status_RTQueryTypeStatus() begin...");
    if (type < 1 || type > 4) {
        logPrinter("POS_Status_RTQueryTypeStatus() type is invalid(1,2,3,4)! type=%d", type);
        return -1;
    }

    int len = putBytes(gCmdBuf, {DLE, EOT, type});
    logPrinter("POS_Status_RTQueryTypeStatus() ready Kvex_serial_write(),gCmdBuf[]=0x%02x,0x%02x,gCmdBufLen=%d",
               gCmdBuf[0], gCmdBuf[1], len);
    int sent = ostrel::sendCommand(len);
    if (sent != len) {
        logPrinter(
            "POS_Status_RTQueryTypeStatus() Kvex_serial_write() fail! ret=%d,gCmdBuf[]=0x%02x,0x%02x,gCmdBufLen=%d",
            sent, gCmdBuf[0], gCmdBuf[1], len);
        return -2;
    }
    logPrinter("POS_Status_RTQueryTypeStatus() Kvex_serial_write() success! ready read...");

    int received = readStatusAnswer();
    if (received <= 0) {
        logPrinter("POS_Status_RTQueryTypeStatus() Kvex_serial_read() fail! ret<=0,ret=%d", received);
        return -3;
    }
    if (received != 1) {
        logPrinter("POS_Status_RTQueryTypeStatus() Kvex_serial_read() fail! ret!=1,ret=%d", received);
        return -4;
    }
    unsigned char status = gRcvBuf[0];
    logPrinter("POS_Status_RTQueryTypeStatus() Kvex_serial_read() ret=%d,gRcvBuf[0]=%x", received, status);
    logPrinter("POS_Status_RTQueryTypeStatus() Kvex_serial_read() type=%d", type);

    const StatusReduction &reduction = kReductions[type - 1];
    unsigned char flag = status & kFixedBits;
    if (flag != kFixedBits) {
        logPrinter("POS_Status_RTQueryTypeStatus() type=%d,flag=%02x", type, flag);
        return reduction.invalidByteCode;
    }
    int result = (status & reduction.bit) != 0 ? reduction.resultWhenSet : 0;
    logPrinter("POS_Status_RTQueryTypeStatus() end.");
    return result;
}

extern "C" OSTREL_API int POS_Status_QueryTaskStatus(void) {
    return runCommand(kQueryTaskStatus, {});
}

extern "C" OSTREL_API int POS_Input_PrinterId(void) {
    return runCommand(kPrinterId, {});
}
