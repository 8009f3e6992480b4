#include "device/windows/winsock_start.h"

#include <winsock2.h>

namespace ostrel {

bool startWinsock() {
    // Never cleaned up: the sockets of a DLL may outlive any moment that could tell.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace ostrel
