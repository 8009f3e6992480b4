#include "device/command.h"

#include <cstring>

#include "device/log_text.h"
#include "ostrel.h"

namespace ostrel {

int sendCommand(int len) {
    gCmdBufLen = len;
    return sendBytes(gCmdBuf, len);
}

int sendBytes(const void *bytes, int len) {
    emptyAttribute(&al);
    // writeData never writes through cmdBuf; the record's pointer is not const only
    // because reads share it.
    al.cmdBuf = static_cast<unsigned char *>(const_cast<void *>(bytes));
    al.cmdBufLen = len;
    const int sent = writeData(&al);
    // The bytes may be a finished call's frame or a freed block: al must not keep them.
    emptyAttribute(&al);
    return sent;
}

int readReply(int len) {
    gRcvBufLen = len;
    std::memset(gRcvBuf, 0, sizeof gRcvBuf);
    emptyAttribute(&al);
    al.cmdBuf = gRcvBuf;
    al.cmdBufLen = gRcvBufLen;
    const int received = readData(&al);
    emptyAttribute(&al);
    return received;
}

bool sendCommandLogged(const char *name, int len) {
    logPrinter("%s() ready Kvex_serial_write(),gCmdBuf[]=0x%02x,0x%02x,gCmdBufLen=%d", name, gCmdBuf[0],
               gCmdBuf[1], len);
    int ret = sendCommand(len);
    if (ret == len) {
        logPrinter("%s() Kvex_serial_write() Success!", name);
        return true;
    }
    logPrinter("%s() Kvex_serial_write() fail! ret=%d,gCmdBuf[]=0x%02x,0x%02x,gCmdBufLen=%d", name, ret,
               gCmdBuf[0], gCmdBuf[1], len);
    return false;
}

}  // namespace ostrel
