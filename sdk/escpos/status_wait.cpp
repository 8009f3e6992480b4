// Knowing what is on paper: the printed confirmation of GS ( H and the printer's automatic
// status back messages.
#include <chrono>
#include <cstdio>

#include "device/command.h"
#include "device/deadline.h"
#include "device/log_text.h"
#include "device/printer_input.h"
#include "escpos/command_frame.h"
#include "ostrel.h"

using ostrel::logPrinter;
using ostrel::PrinterMessage;
using namespace ostrel::escpos;

namespace {

constexpr int kMaxWaitMs = 600000;
// A printer that answers at all answers DLE EOT within this, even while printing.
constexpr auto kWhyBound = std::chrono::milliseconds(1000);
// The identifier POS_Status_QueryTaskStatus sends: never ours, so that its answer never
// confirms a wait.
constexpr unsigned kTaskStatusId = 1234;

// Four digits, never the previous call's; the first one taken from the clock so that a
// late answer to another program's last wait does not confirm this one's.
unsigned nextProcessId() {
    static unsigned last = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count() % 10000);
    do {
        last = (last + 1) % 10000;
    } while (last == kTaskStatusId);
    return last;
}

int eventFlags(const ostrel::StatusMessage &m) {
    int flags = 0;
    if ((m[0] & 0x04) == 0) flags |= OSTREL_EVENT_DRAWER_OPEN;  // pin 3 low
    if (m[0] & 0x08) flags |= OSTREL_EVENT_OFFLINE;
    if (m[0] & 0x20) flags |= OSTREL_EVENT_COVER_OPEN;
    if (m[0] & 0x40) flags |= OSTREL_EVENT_FEED_BUTTON;
    if (m[2] & 0x03) flags |= OSTREL_EVENT_PAPER_NEAR_END;
    if (m[2] & 0x0c) flags |= OSTREL_EVENT_PAPER_OUT;
    if (m[1] & 0x08) flags |= OSTREL_EVENT_CUTTER_ERROR;
    if (m[1] & 0x20) flags |= OSTREL_EVENT_UNRECOVERABLE;
    if (m[1] & 0x40) flags |= OSTREL_EVENT_RECOVERABLE;
    return flags;
}

enum class Why { Printed, StillPrinting, PaperOut, CoverOpen, Error, NoAnswer };

constexpr int kWhyCodes[] = {0, -3, -4, -5, -6, -7};

// Asks the printer why a wait ran out (DLE EOT 2, the off-line cause), skipping other
// messages; an answer to our GS ( H that comes meanwhile means printed after all.
Why askWhy(const std::string &id) {
    const int len = putBytes(gCmdBuf, {DLE, EOT, 2});
    if (ostrel::sendCommand(len) != len) return Why::NoAnswer;
    const ostrel::Deadline deadline = ostrel::deadlineIn(kWhyBound);
    for (;;) {
        const PrinterMessage message = ostrel::nextPrinterMessage(deadline);
        switch (message.kind) {
            case PrinterMessage::Kind::TaskDone:
                if (message.processId == id) return Why::Printed;
                break;
            case PrinterMessage::Kind::AutoStatus: ostrel::keepStatusMessage(message.status); break;
            case PrinterMessage::Kind::StatusByte:
                // The cover first: with it open the paper sensor may not find the paper.
                if (message.byte & 0x04) return Why::CoverOpen;
                if (message.byte & 0x20) return Why::PaperOut;
                if (message.byte & 0x40) return Why::Error;
                return Why::StillPrinting;
            case PrinterMessage::Kind::Other: break;
            case PrinterMessage::Kind::TimedOut:
            case PrinterMessage::Kind::Ended: return Why::NoAnswer;
        }
    }
}

int waitEnds(int ret) {
    logPrinter("POS_Status_WaitPrinted() end. ret=%d", ret);
    return ret;
}

}  // namespace

extern "C" OSTREL_API int POS_Status_WaitPrinted(int timeoutMs) {
    logPrinter("POS_Status_WaitPrinted() begin...");
    if (timeoutMs < 1 || timeoutMs > kMaxWaitMs) {
        logPrinter("POS_Status_WaitPrinted() timeoutMs is invalid(1-600000)! timeoutMs=%d", timeoutMs);
        return -1;
    }
    char id[5];
    std::snprintf(id, sizeof id, "%04u", nextProcessId());
    const int len = putBytes(gCmdBuf, {GS, '(', 'H', 0x06, 0x00, 0x30, 0x30, id[0], id[1], id[2], id[3]});
    logPrinter("POS_Status_WaitPrinted() ready Kvex_serial_write(),gCmdBuf[]=0x%02x,0x%02x,gCmdBufLen=%d,id=%s",
               gCmdBuf[0], gCmdBuf[1], len, id);
    const ostrel::Deadline deadline = ostrel::deadlineIn(std::chrono::milliseconds(timeoutMs));
    const int sent = ostrel::sendCommand(len);
    if (sent != len) {
        logPrinter("POS_Status_WaitPrinted() Kvex_serial_write() fail! ret=%d", sent);
        // A printer that still answers took part of the request; one that does not is gone.
        return waitEnds(askWhy(id) == Why::NoAnswer ? -7 : -2);
    }
    for (;;) {
        const PrinterMessage message = ostrel::nextPrinterMessage(deadline);
        switch (message.kind) {
            case PrinterMessage::Kind::TaskDone:
                if (message.processId == id) return waitEnds(0);
                break;
            case PrinterMessage::Kind::AutoStatus: ostrel::keepStatusMessage(message.status); break;
            case PrinterMessage::Kind::StatusByte:
            case PrinterMessage::Kind::Other: break;
            case PrinterMessage::Kind::Ended: return waitEnds(-7);
            case PrinterMessage::Kind::TimedOut:
                logPrinter("POS_Status_WaitPrinted() no answer in %d ms, asking why", timeoutMs);
                return waitEnds(kWhyCodes[static_cast<int>(askWhy(id))]);
        }
    }
}

extern "C" OSTREL_API int POS_Status_SetAutoStatus(int mask) {
    logPrinter("POS_Status_SetAutoStatus() begin...");
    if (mask < 0 || mask > 15) {
        logPrinter("POS_Status_SetAutoStatus() mask is invalid(0-15)! mask=%d", mask);
        return -1;
    }
    const int len = putBytes(gCmdBuf, {GS, 'a', mask});
    if (!ostrel::sendCommandLogged("POS_Status_SetAutoStatus", len)) return -2;
    ostrel::setAutoStatusOn(mask != 0);
    logPrinter("POS_Status_SetAutoStatus() end.");
    return 0;
}

namespace {

int eventEnds(int ret) {
    logPrinter("POS_Status_ReadEvent() end. ret=%d", ret);
    return ret;
}

}  // namespace

extern "C" OSTREL_API int POS_Status_ReadEvent(int timeoutMs) {
    logPrinter("POS_Status_ReadEvent() begin...");
    if (timeoutMs < 0 || timeoutMs > kMaxWaitMs) {
        logPrinter("POS_Status_ReadEvent() timeoutMs is invalid(0-600000)! timeoutMs=%d", timeoutMs);
        return -1;
    }
    if (!ostrel::autoStatusOn()) {
        logPrinter("POS_Status_ReadEvent() automatic status is not on");
        return -4;
    }
    if (auto kept = ostrel::takeKeptStatusMessage()) return eventEnds(eventFlags(*kept));
    const ostrel::Deadline deadline = ostrel::deadlineIn(std::chrono::milliseconds(timeoutMs));
    for (;;) {
        const PrinterMessage message = ostrel::nextPrinterMessage(deadline);
        switch (message.kind) {
            case PrinterMessage::Kind::AutoStatus: return eventEnds(eventFlags(message.status));
            case PrinterMessage::Kind::TimedOut: return eventEnds(-2);
            case PrinterMessage::Kind::Ended:
                logPrinter("POS_Status_ReadEvent() connection ended");
                return eventEnds(-3);
            default: break;
        }
    }
}
