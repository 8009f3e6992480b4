// The one session: port kinds, the dispatch of every transfer, and the error-status query.
#include <cstring>

#include "device/log_text.h"
#include "ostrel.h"

using ostrel::consoleLine;
using ostrel::logPlain;
using ostrel::logPrinter;

extern "C" {

// The session's state. ClosePort and QueryErrState use the port kind kept here, while writeData
// and readData go by the structure they are given.
OSTREL_API PortAttribute al = {0, nullptr, 0, 0};
OSTREL_API unsigned char gCmdBuf[OSTREL_BUF_SIZE] = {0};
OSTREL_API int gCmdBufLen = 0;
OSTREL_API unsigned char gRcvBuf[OSTREL_BUF_SIZE] = {0};
OSTREL_API int gRcvBufLen = 0;

// The static initialisers make both mutexes usable before InitGlobalVar has ever run.
OSTREL_API pthread_mutex_t gPUsb_mutex = PTHREAD_MUTEX_INITIALIZER;
OSTREL_API pthread_mutex_t gPLog_mutex = PTHREAD_MUTEX_INITIALIZER;

OSTREL_API int gLastErrorCode = 0;
OSTREL_API char gLastErrorStr[1024] = {0};
OSTREL_API char gFuncName[128] = {0};
OSTREL_API char gParams[128] = {0};
OSTREL_API char gOtherMsg[1024] = {0};
OSTREL_API int gOtherMsgLen = 0;
OSTREL_API char gInputDir[256] = {0};
OSTREL_API char gOutputDir[256] = {0};
OSTREL_API int gBlack_markFlag = 0;
OSTREL_API int firstLogTag = 0;
OSTREL_API int gDoLogFlag = 0;

}  // extern "C"

namespace {

constexpr const char *kUnknownPortKind = "Please enter port macros";

bool isPortKind(int portType) {
    return portType == PORT_USB || portType == PORT_SERIAL || portType == PORT_NET;
}

// Opening a serial or network port: both log the same pair of outcome lines.
int openWithPath(int portType, const char *path, const char *emptyPathText, const char *name,
                 int (*open)(const char *)) {
    // Refused before the transport is called, so the port kind in al stays as it was.
    if (path == nullptr) {
        logPlain("%s", emptyPathText);
        return -1;
    }
    int ret = open(path);
    if (ret >= 0) {
        logPlain("%s() ok ret=%d\n", name, ret);
        // Only a successful open records the kind; after a failed one, al still names the earlier
        // port.
        setAttribute(portType);
    } else {
        logPlain("%s() fail ret=%d\n", name, ret);
    }
    return ret;
}

}  // namespace

// Returns the transport's own result, -1 for a missing serial or network path, or -5 for an
// unknown kind. The path is not used for USB.
extern "C" OSTREL_API int OpenPort(int portType, const char *path) {
    switch (portType) {
        case PORT_USB: {
            int ret = Kvex_usb_open();
            if (ret >= 0) {
                setAttribute(PORT_USB);
            } else {
                logPrinter("OpenPort() Kvex_usb_open() fail ret=%d", ret);
            }
            return ret;
        }
        case PORT_SERIAL:
            return openWithPath(PORT_SERIAL, path, "When the port is a serial port, the parameter cannot be empty",
                                "Kvex_serial_open", Kvex_serial_open);
        case PORT_NET:
            return openWithPath(PORT_NET, path, "When the port is a net port, the parameter cannot be empty",
                                "Kvex_net_open", Kvex_net_open);
        default:
            consoleLine("%s", kUnknownPortKind);
            return -5;
    }
}

// Closes the port kind recorded in al. The kind is kept afterwards, so a second call reaches the
// same transport again; the serial and network ones then answer -1 because their descriptor is
// already -1.
extern "C" OSTREL_API int ClosePort(void) {
    const char *name = nullptr;
    int ret = 0;
    switch (al.portType) {
        case PORT_SERIAL:
            name = "Kvex_serial_close";
            ret = Kvex_serial_close();
            break;
        case PORT_NET:
            name = "Kvex_net_close";
            ret = Kvex_net_close();
            break;
        case PORT_USB:
            name = "Kvex_usb_close";
            ret = Kvex_usb_close();
            break;
        default:
            consoleLine("%s", kUnknownPortKind);
            return -5;
    }
    logPlain(ret >= 0 ? "%s() ok ret=%d\n" : "%s() fail ret=%d\n", name, ret);
    return ret;
}

// Sends attr->cmdBuf over the port named in attr and passes on the transport's result: for serial
// and network, the full length or a negative code. Unusable arguments give -1, an unknown kind -5.
extern "C" OSTREL_API int writeData(PortAttribute *attr) {
    if (attr == nullptr) {
        logPlain("writeData attr null");
        return -1;
    }
    if (attr->cmdBuf == nullptr) {
        logPlain("writeData attr->cmdBuf null");
        return -1;
    }
    if (attr->cmdBufLen < 0) {
        logPlain("writeData attr->cmdBufLen<0! cmdBufLen=%d", attr->cmdBufLen);
        return -1;
    }
    // Length 0 means text ending in NUL: "ABC" is sent as 3 bytes, and the 3 is stored back into
    // attr. Data that is not NUL-terminated, or holds zero bytes, needs its length set by the
    // caller.
    if (attr->cmdBufLen == 0) {
        attr->cmdBufLen = static_cast<int>(std::strlen(reinterpret_cast<const char *>(attr->cmdBuf)));
    }

    const char *name = nullptr;
    int ret = 0;
    switch (attr->portType) {
        case PORT_SERIAL:
            name = "Kvex_serial_write";
            ret = Kvex_serial_write(attr->cmdBuf, attr->cmdBufLen);
            break;
        case PORT_NET:
            name = "Kvex_net_write";
            ret = Kvex_net_write(attr->cmdBuf, attr->cmdBufLen);
            break;
        case PORT_USB:
            name = "Kvex_usb_write";
            // The value passed to the USB write is also left in the caller's structure.
            attr->sleepTime = 10;
            ret = Kvex_usb_write(attr->cmdBuf, attr->cmdBufLen, 10);
            break;
        default:
            consoleLine("%s", kUnknownPortKind);
            return -5;
    }
    if (ret < 0) logPlain("%s err:%d\n", name, ret);
    return ret;
}

// Here cmdBuf is the buffer to fill and cmdBufLen its capacity. Length 0 is not replaced as in
// writeData, since the buffer holds no text to measure. A result of 0 means that nothing arrived
// and is logged apart from errors.
extern "C" OSTREL_API int readData(PortAttribute *attr) {
    if (attr == nullptr) {
        logPlain("readData attr null");
        return -1;
    }
    if (attr->cmdBuf == nullptr) {
        logPlain("readData attr->cmdBuf null");
        return -1;
    }
    if (attr->cmdBufLen < 0) {
        logPlain("readData attr->cmdBufLen<0! cmdBufLen=%d", attr->cmdBufLen);
        return -1;
    }

    int ret = 0;
    switch (attr->portType) {
        case PORT_SERIAL:
            attr->sleepTime = 5;
            // The 5 is the number of read attempts. With a pause of one second after each, a
            // silent line whose reads return at once takes about five seconds to give 0.
            ret = Kvex_serial_read(attr->cmdBuf, attr->cmdBufLen, 5);
            if (ret < 0) {
                logPlain("Kvex_serial_read err:%d\n", ret);
            } else if (ret == 0) {
                logPlain("Kvex_serial_read not data ret:%d,sleepTime:%d\n", ret, 5);
            }
            return ret;
        case PORT_NET:
            ret = Kvex_net_read(attr->cmdBuf, attr->cmdBufLen);
            if (ret < 0) {
                logPlain("Kvex_net_read err:%d\n", ret);
            } else if (ret == 0) {
                logPlain("Kvex_net_read not data ret:%d\n", ret);
            }
            return ret;
        case PORT_USB:
            attr->sleepTime = 10;
            ret = Kvex_usb_read(attr->cmdBuf, attr->cmdBufLen, 10);
            if (ret < 0) {
                logPlain("Kvex_usb_read err:%d\n", ret);
            } else if (ret == 0) {
                logPlain("Kvex_usb_read not data ret:%d\n", ret);
            }
            return ret;
        default:
            consoleLine("%s", kUnknownPortKind);
            return -5;
    }
}

// Clears the transfer fields of al before checking the kind, so an unknown one returns -1 with the
// buffer gone but the earlier port kind still in place.
extern "C" OSTREL_API int setAttribute(int portType) {
    emptyAttribute(&al);
    if (!isPortKind(portType)) {
        consoleLine("%s", kUnknownPortKind);
        return -1;
    }
    al.portType = portType;
    return 0;
}

// Leaves portType alone. QueryErrState relies on this: it empties al around each transfer and
// still reaches the open port. A null pointer is passed back untouched.
extern "C" OSTREL_API PortAttribute *emptyAttribute(PortAttribute *attr) {
    if (attr != nullptr) {
        attr->cmdBuf = nullptr;
        attr->cmdBufLen = 0;
        attr->sleepTime = 0;
    }
    return attr;
}

// Sends a three-byte request over the session's port and turns the one-byte reply into 0 to 3. The
// result is -1 when the request was not sent whole or the reply is not one of the four known, and
// -3 when no reply came. Whatever buffer al held before is dropped.
extern "C" OSTREL_API int QueryErrState(void) {
    unsigned char request[3] = {0x10, 0x04, 0x03};
    emptyAttribute(&al);
    al.cmdBuf = request;
    // The explicit length matters: with 0, writeData would run strlen over an array that has no
    // terminating NUL.
    al.cmdBufLen = 3;
    int sent = writeData(&al);
    emptyAttribute(&al);
    if (sent != 3) return -1;

    unsigned char reply = 0;
    emptyAttribute(&al);
    al.cmdBuf = &reply;
    al.cmdBufLen = 1;
    int received = readData(&al);
    emptyAttribute(&al);  // al must not keep pointing at this frame
    if (received != 1) return -3;

    // The accepted replies differ only in bits 5 and 6, which form the result: 0x52 is 0x12 with
    // 0x40 added, giving 2, and 0x72 has both bits, giving 3.
    switch (reply) {
        case 0x12: return 0;
        case 0x32: return 1;
        case 0x52: return 2;
        case 0x72: return 3;
        default: return -1;
    }
}

// Empties both buffers by resetting their lengths and first bytes; the remaining contents stay. No
// thread may hold either mutex during the call, as both are set up anew.
extern "C" OSTREL_API void InitGlobalVar(void) {
    logPrinter("InitGlobalVar() begin...");
    gCmdBufLen = 0;
    gRcvBufLen = 0;
    gCmdBuf[0] = 0;
    gRcvBuf[0] = 0;
    pthread_mutex_init(&gPUsb_mutex, nullptr);
    pthread_mutex_init(&gPLog_mutex, nullptr);
    logPrinter("InitGlobalVar() finished.");
}
