/*
 * Runs a command row: checks the arguments, builds the bytes in the shared gCmdBuf, then sends
 * them. A failed check returns before anything is built.
 */
#include "escpos/command_frame.h"

#include "device/command.h"
#include "device/log_text.h"
#include "ostrel.h"

namespace ostrel::escpos {
namespace {

// The first failed check, or nullptr when every argument is accepted.
const ArgCheck *firstFailedCheck(const CommandRow &row, const Args &args) {
    for (const ArgCheck &check : row.checks) {
        // Used checks must come first, because the first zero code ends the list.
        if (check.code == 0) break;
        int value = args[static_cast<std::size_t>(check.arg)];
        if (value < check.min || value > check.max) return &check;
    }
    return nullptr;
}

}  // namespace

int putBytes(unsigned char *out, std::initializer_list<int> values) {
    int len = 0;
    // Only the low byte survives: 300 goes out as 44.
    for (int value : values) out[len++] = static_cast<unsigned char>(value & 0xFF);
    return len;
}

int runCommand(const CommandRow &row, const Args &args) {
    const bool logged = row.logging == Logging::Logged;
    if (logged) logPrinter("%s() begin...", row.name);

    if (const ArgCheck *failed = firstFailedCheck(row, args)) {
        if (logged) {
            // Silent rows may leave failure null, so it is formatted only for logged rows.
            logPrinter("%s() %s%d", row.name, failed->failure, args[static_cast<std::size_t>(failed->arg)]);
        }
        return failed->code;
    }

    int len = row.build(args, gCmdBuf);
    bool sent = logged ? sendCommandLogged(row.name, len) : sendCommand(len) == len;
    return sent ? 0 : row.writeFailure;
}

}  // namespace ostrel::escpos
