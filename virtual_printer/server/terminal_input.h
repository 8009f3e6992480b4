// Whether control lines may be read from standard input now. Only a person at the
// printer's own terminal types them: a pipe, /dev/null or a file is a script's or a
// service's input, and a terminal whose foreground job is another one (the printer was
// started with `&`) belongs to the shell, whose lines a read would take, and the read
// would stop the printer with SIGTTIN.
#pragma once

namespace vp {

enum class TerminalInput {
    Read,   // a terminal whose foreground process group is ours
    Later,  // a terminal of another job for now: ask again after a while
    Never,  // no terminal, or one that hung up
};

TerminalInput terminalInput(int fd);

}  // namespace vp
