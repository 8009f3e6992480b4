// What the printer sends back by itself or in answer, read with a deadline on whichever
// transport is open, and split into its messages (private to the SDK).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "device/deadline.h"

namespace ostrel {

// An automatic status back message: printer, error and paper sensor information.
using StatusMessage = std::array<unsigned char, 4>;

struct PrinterMessage {
    enum class Kind {
        TaskDone,      // 37 22 id NUL: everything before that GS ( H is printed
        AutoStatus,    // a four-byte automatic status message
        StatusByte,    // a real-time status byte (DLE EOT answer)
        Other,         // a byte of no message the SDK waits for
        TimedOut,      // nothing by the deadline
        Ended,         // the connection ended or the transport failed
    };
    Kind kind;
    std::string processId;  // TaskDone
    StatusMessage status{};  // AutoStatus
    unsigned char byte = 0;  // StatusByte, Other
};

// The next message, waiting until the deadline for its first byte; the rest of a message
// begun by then gets a short while more.
PrinterMessage nextPrinterMessage(Deadline deadline);

// An automatic status message's first byte: bit 4 set, bits 0, 1 and 7 clear (a real-time
// status byte has bit 1 set as well).
inline bool startsStatusMessage(unsigned char byte) { return (byte & 0x93) == 0x10; }
inline bool isStatusByte(unsigned char byte) { return (byte & 0x93) == 0x12; }

// Automatic status on this session, and the messages read while waiting for something
// else, oldest first, kept for POS_Status_ReadEvent.
void setAutoStatusOn(bool on);
bool autoStatusOn();
void keepStatusMessage(const StatusMessage &message);
std::optional<StatusMessage> takeKeptStatusMessage();

// With automatic status on, whether `first`, read for a one-byte status answer, began a
// status message instead: then its other three bytes are read with `read` (a count back)
// and the message kept, and the answer is still to come.
bool keptAheadOfAnswer(unsigned char first, const std::function<int(unsigned char *, int)> &read);

// A port opened or closed: nothing read on the last one counts for the next.
void forgetPrinterInput();

}  // namespace ostrel
