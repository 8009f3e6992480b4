/*
 * Compares a terminal's foreground process group with the caller's own.
 */
#include "server/terminal_input.h"

#include <unistd.h>

namespace vp {

TerminalInput terminalInput(int fd) {
    if (!isatty(fd)) return TerminalInput::Never;
    const pid_t foreground = tcgetpgrp(fd);
    // Also negative when the terminal isn't our controlling one.
    if (foreground < 0) return TerminalInput::Never;
    return foreground == getpgrp() ? TerminalInput::Read : TerminalInput::Later;
}

}  // namespace vp
