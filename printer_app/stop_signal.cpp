/*
 * Defines a signal() that stores the caller's SIGTERM or SIGINT handler and installs noteStop in
 * its place. When the signal comes, noteStop sets the flag that serverStopping reads, then calls
 * the stored handler; nothing clears the flag again.
 */
#include "stop_signal.h"

#include <dlfcn.h>
#include <signal.h>

#include <atomic>

namespace mtxapp {

namespace {

using Handler = void (*)(int);
using SignalFunction = Handler (*)(int, Handler);

std::atomic<bool> gStopping{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
std::atomic<Handler> gTermHandler{nullptr};
std::atomic<Handler> gInterruptHandler{nullptr};

std::atomic<Handler> &handlerOf(int number) { return number == SIGTERM ? gTermHandler : gInterruptHandler; }

void noteStop(int number) {
    gStopping.store(true);
    if (const Handler next = handlerOf(number).load()) next(number);
}

}  // namespace

bool serverStopping() { return gStopping.load(); }

}  // namespace mtxapp

extern "C" mtxapp::Handler signal(int number, mtxapp::Handler handler) noexcept {
    static const auto next = reinterpret_cast<mtxapp::SignalFunction>(::dlsym(RTLD_NEXT, "signal"));
    if (next == nullptr) return SIG_ERR;
    if ((number != SIGTERM && number != SIGINT) || handler == SIG_DFL || handler == SIG_IGN || handler == SIG_ERR) {
        return next(number, handler);
    }
    // Stored before noteStop is installed, so a signal arriving in between already finds it.
    const mtxapp::Handler before = mtxapp::handlerOf(number).exchange(handler);
    const mtxapp::Handler installed = next(number, mtxapp::noteStop);
    // Setting A and then B returns A, as callers of signal() expect, not noteStop.
    return installed == mtxapp::noteStop ? (before != nullptr ? before : SIG_DFL) : installed;
}
