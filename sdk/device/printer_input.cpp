#include "device/printer_input.h"

#include <algorithm>
#include <chrono>

#include "device/os_backend.h"
#include "device/transport_frame.h"
#include "ostrel.h"

namespace ostrel {
namespace {

// The rest of a message whose first byte came is on its way: it gets this much beyond
// the caller's deadline.
constexpr auto kMessageRestBound = std::chrono::milliseconds(500);
// A process identifier is four characters; a longer answer is no answer of ours.
constexpr std::size_t kMaxProcessId = 16;
// Messages kept while nobody reads events: the oldest go first beyond this.
constexpr std::size_t kMaxKeptMessages = 64;

enum class Read { Byte, TimedOut, Ended };

// Bytes read in one transfer but not yet looked at: a USB bulk read takes whole packets.
struct Inbox {
    unsigned char bytes[kBlockSize];
    int next = 0;
    int end = 0;
};

// Kept messages, oldest at `first`: a ring, so that a printer that sends many while
// nobody reads them costs no memory beyond it.
struct KeptMessages {
    StatusMessage messages[kMaxKeptMessages];
    std::size_t first = 0;
    std::size_t count = 0;
};

Inbox inbox;
bool autoStatus = false;
KeptMessages kept;

// One read of the open transport by the deadline: the count, 0 when nothing came, -1
// when the connection ended or the read failed.
int receive(unsigned char *buf, int len, Deadline deadline) {
    switch (al.portType) {
        case PORT_NET:
            for (;;) {
                const int n = kTcpSocket.read(socketFd, buf, len, deadline);
                if (n == kTimedOut) return 0;
                if (n < 0 && kTcpSocket.interrupted()) continue;
                return n > 0 ? n : -1;
            }
        case PORT_SERIAL: {
            PortLock lock;
            const int n = kSerialLine.read(serialFd, buf, len, deadline);
            // A line readable with nothing to read has hung up.
            return n == 0 && msLeft(deadline) > 0 ? -1 : n;
        }
        case PORT_USB: {
            PortLock lock;
            const UsbTransfer got = kUsbPrinter.read(buf, len, deadline);
            if (got.moved > 0) return got.moved;
            return got.end == TransferEnd::Failed ? -1 : 0;
        }
        default: return -1;
    }
}

Read nextByte(Deadline deadline, unsigned char &byte) {
    while (inbox.next == inbox.end) {
        const int n = receive(inbox.bytes, kBlockSize, deadline);
        if (n < 0) return Read::Ended;
        if (n == 0) {
            // A USB read may end early with an empty packet.
            if (msLeft(deadline) > 0) continue;
            return Read::TimedOut;
        }
        inbox.next = 0;
        inbox.end = n;
    }
    byte = inbox.bytes[inbox.next++];
    return Read::Byte;
}

PrinterMessage messageOf(PrinterMessage::Kind kind, unsigned char byte = 0) {
    PrinterMessage message{kind, {}, {}, byte};
    return message;
}

PrinterMessage ending(Read read) {
    return messageOf(read == Read::TimedOut ? PrinterMessage::Kind::TimedOut : PrinterMessage::Kind::Ended);
}

PrinterMessage other(unsigned char byte) { return messageOf(PrinterMessage::Kind::Other, byte); }

}  // namespace

PrinterMessage nextPrinterMessage(Deadline deadline) {
    unsigned char first = 0;
    if (Read read = nextByte(deadline, first); read != Read::Byte) return ending(read);
    const Deadline rest = std::max(deadline, deadlineIn(kMessageRestBound));
    if (first == 0x37) {
        unsigned char second = 0;
        if (Read read = nextByte(rest, second); read != Read::Byte) return ending(read);
        if (second != 0x22) return other(second);
        PrinterMessage done = messageOf(PrinterMessage::Kind::TaskDone);
        for (unsigned char c = 0;;) {
            if (Read read = nextByte(rest, c); read != Read::Byte) return ending(read);
            if (c == 0x00) return done;
            if (done.processId.size() == kMaxProcessId) return other(c);
            done.processId.push_back(static_cast<char>(c));
        }
    }
    if (startsStatusMessage(first)) {
        PrinterMessage message = messageOf(PrinterMessage::Kind::AutoStatus);
        message.status[0] = first;
        for (std::size_t i = 1; i < message.status.size(); ++i) {
            if (Read read = nextByte(rest, message.status[i]); read != Read::Byte) return ending(read);
            // Bits 4 and 7 of the other three bytes are always clear.
            if ((message.status[i] & 0x90) != 0) return other(message.status[i]);
        }
        return message;
    }
    if (isStatusByte(first)) return messageOf(PrinterMessage::Kind::StatusByte, first);
    return other(first);
}

void setAutoStatusOn(bool on) {
    autoStatus = on;
    if (!on) kept.count = 0;
}

bool autoStatusOn() { return autoStatus; }

void keepStatusMessage(const StatusMessage &message) {
    if (!autoStatus) return;
    if (kept.count == kMaxKeptMessages) {
        kept.first = (kept.first + 1) % kMaxKeptMessages;
        --kept.count;
    }
    kept.messages[(kept.first + kept.count++) % kMaxKeptMessages] = message;
}

std::optional<StatusMessage> takeKeptStatusMessage() {
    if (kept.count == 0) return std::nullopt;
    const StatusMessage message = kept.messages[kept.first];
    kept.first = (kept.first + 1) % kMaxKeptMessages;
    --kept.count;
    return message;
}

bool keptAheadOfAnswer(unsigned char first, const std::function<int(unsigned char *, int)> &read) {
    if (!autoStatus || !startsStatusMessage(first)) return false;
    StatusMessage message{first};
    if (read(message.data() + 1, 3) != 3) return false;
    keepStatusMessage(message);
    return true;
}

void forgetPrinterInput() {
    inbox.next = inbox.end = 0;
    setAutoStatusOn(false);
}

}  // namespace ostrel
