// Who is at the other end of a loopback TCP connection: the owner of the client's
// socket, which the kernel's socket monitor (sock_diag) tells, as identd does. A local
// account that reaches the server through 127.0.0.1 is that account, not the machine.
#pragma once

#include <sys/types.h>

#include <optional>

namespace mtxapp {

// The user owning the client end of the accepted loopback connection `fd`, or nothing
// where the kernel does not tell.
std::optional<uid_t> loopbackPeerUser(int fd);

}  // namespace mtxapp
