// The one session: port kinds, the dispatch of every transfer, and the error-status query.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "device/log_text.h"
#include "device/printer_input.h"
#include "ostrel.h"

using ostrel::consoleLine;
using ostrel::forgetPrinterInput;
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

// How the dispatch reaches one transport, and what it logs of each call.
struct Transport {
    int portType;
    // "Kvex_serial": the calls' names, and the dispatch's lines about them, begin so.
    const char *family;
    // Where OpenPort needs a path, the line logged for a null one; null where none is taken.
    const char *emptyPathText;
    // The USB open tells only its failure, in a tagged line of OpenPort's own.
    bool tellsOpenFailureOnly;
    int (*open)(const char *path);
    int (*close)();
    int (*write)(const unsigned char *data, int len, int wait);
    int (*read)(unsigned char *buf, int len, int wait);
    // The wait value stored in the record's sleepTime and passed on; 0: the record keeps
    // its own and the call takes none.
    int writeWait;
    int readWait;
    bool notDataTellsWait;
};

constexpr Transport kTransports[] = {
    {.portType = PORT_USB,
     .family = "Kvex_usb",
     .emptyPathText = nullptr,
     .tellsOpenFailureOnly = true,
     .open = [](const char *) { return Kvex_usb_open(); },
     .close = Kvex_usb_close,
     .write = Kvex_usb_write,
     .read = Kvex_usb_read,
     .writeWait = 10,
     .readWait = 10,
     .notDataTellsWait = false},
    {.portType = PORT_SERIAL,
     .family = "Kvex_serial",
     .emptyPathText = "When the port is a serial port, the parameter cannot be empty",
     .tellsOpenFailureOnly = false,
     .open = Kvex_serial_open,
     .close = Kvex_serial_close,
     .write = [](const unsigned char *data, int len, int) { return Kvex_serial_write(data, len); },
     .read = Kvex_serial_read,
     .writeWait = 0,
     .readWait = 5,
     .notDataTellsWait = true},
    {.portType = PORT_NET,
     .family = "Kvex_net",
     .emptyPathText = "When the port is a net port, the parameter cannot be empty",
     .tellsOpenFailureOnly = false,
     .open = Kvex_net_open,
     .close = Kvex_net_close,
     .write = [](const unsigned char *data, int len, int) { return Kvex_net_write(data, len); },
     .read = [](unsigned char *buf, int len, int) { return Kvex_net_read(buf, len); },
     .writeWait = 0,
     .readWait = 0,
     .notDataTellsWait = false},
};

// The row of a port kind, or null (and the console line) for any other value.
const Transport *transportOf(int portType) {
    for (const Transport &transport : kTransports) {
        if (transport.portType == portType) return &transport;
    }
    consoleLine("%s", kUnknownPortKind);
    return nullptr;
}

bool isPortKind(int portType) {
    return std::any_of(std::begin(kTransports), std::end(kTransports),
                       [portType](const Transport &transport) { return transport.portType == portType; });
}

// The checks of the record that writeData and readData take (`caller`); false, with the
// line logged, for the first that fails.
bool recordUsable(const PortAttribute *attr, const char *caller) {
    if (attr == nullptr) {
        logPlain("%s attr null", caller);
        return false;
    }
    if (attr->cmdBuf == nullptr) {
        logPlain("%s attr->cmdBuf null", caller);
        return false;
    }
    if (attr->cmdBufLen < 0) {
        logPlain("%s attr->cmdBufLen<0! cmdBufLen=%d", caller, attr->cmdBufLen);
        return false;
    }
    return true;
}

// The transport's wait for this call, also stored in the record where it takes one.
int storeWait(PortAttribute *attr, int wait) {
    if (wait != 0) attr->sleepTime = wait;
    return wait;
}

}  // namespace

extern "C" OSTREL_API int OpenPort(int portType, const char *path) {
    const Transport *transport = transportOf(portType);
    if (transport == nullptr) return -5;
    if (transport->emptyPathText != nullptr && path == nullptr) {
        logPlain("%s", transport->emptyPathText);
        return -1;
    }
    const int ret = transport->open(path);
    if (ret >= 0) {
        forgetPrinterInput();
        if (!transport->tellsOpenFailureOnly) logPlain("%s_open() ok ret=%d\n", transport->family, ret);
        setAttribute(portType);
    } else if (transport->tellsOpenFailureOnly) {
        logPrinter("OpenPort() %s_open() fail ret=%d", transport->family, ret);
    } else {
        logPlain("%s_open() fail ret=%d\n", transport->family, ret);
    }
    return ret;
}

extern "C" OSTREL_API int ClosePort(void) {
    const Transport *transport = transportOf(al.portType);
    if (transport == nullptr) return -5;
    const int ret = transport->close();
    forgetPrinterInput();
    logPlain(ret >= 0 ? "%s_close() ok ret=%d\n" : "%s_close() fail ret=%d\n", transport->family, ret);
    return ret;
}

extern "C" OSTREL_API int writeData(PortAttribute *attr) {
    if (!recordUsable(attr, "writeData")) return -1;
    if (attr->cmdBufLen == 0) {
        attr->cmdBufLen = static_cast<int>(std::strlen(reinterpret_cast<const char *>(attr->cmdBuf)));
    }

    const Transport *transport = transportOf(attr->portType);
    if (transport == nullptr) return -5;
    const int ret = transport->write(attr->cmdBuf, attr->cmdBufLen, storeWait(attr, transport->writeWait));
    if (ret < 0) logPlain("%s_write err:%d\n", transport->family, ret);
    return ret;
}

extern "C" OSTREL_API int readData(PortAttribute *attr) {
    if (!recordUsable(attr, "readData")) return -1;

    const Transport *transport = transportOf(attr->portType);
    if (transport == nullptr) return -5;
    const int wait = storeWait(attr, transport->readWait);
    const int ret = transport->read(attr->cmdBuf, attr->cmdBufLen, wait);
    if (ret < 0) {
        logPlain("%s_read err:%d\n", transport->family, ret);
    } else if (ret == 0 && transport->notDataTellsWait) {
        logPlain("%s_read not data ret:%d,sleepTime:%d\n", transport->family, ret, wait);
    } else if (ret == 0) {
        logPlain("%s_read not data ret:%d\n", transport->family, ret);
    }
    return ret;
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

extern "C" OSTREL_API int QueryErrState(void) {
    unsigned char request[3] = {0x10, 0x04, 0x03};
    emptyAttribute(&al);
    al.cmdBuf = request;
    al.cmdBufLen = 3;
    int sent = writeData(&al);
    emptyAttribute(&al);
    if (sent != 3) return -1;

    // al must not keep pointing at this frame.
    const auto read = [](unsigned char *into, int len) {
        emptyAttribute(&al);
        al.cmdBuf = into;
        al.cmdBufLen = len;
        const int received = readData(&al);
        emptyAttribute(&al);
        return received;
    };
    unsigned char reply = 0;
    int received = 0;
    do {
        received = read(&reply, 1);
    } while (received == 1 && ostrel::keptAheadOfAnswer(reply, read));
    if (received != 1) return -3;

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
