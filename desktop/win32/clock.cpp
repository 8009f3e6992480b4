// The clock on Win32: thread timers (SetTimer) that fire from the calling thread's
// message loop, and Sleep.
#include <windows.h>

#include <map>

#include "clock.h"

namespace desktop {

namespace {

class Win32Timer;

// Thread timers carry no context: their identifier leads back to the timer.
std::map<UINT_PTR, Win32Timer *> &running() {
    static std::map<UINT_PTR, Win32Timer *> timers;
    return timers;
}

class Win32Timer final : public Timer {
public:
    explicit Win32Timer(Milliseconds interval) : interval_(interval) {}
    ~Win32Timer() override { setEnabled(false); }

    void setEnabled(bool enabled) override {
        if (!enabled) {
            if (id_ != 0) {
                KillTimer(nullptr, id_);
                running().erase(id_);
                id_ = 0;
            }
        } else if (id_ == 0) {
            id_ = SetTimer(nullptr, 0, static_cast<UINT>(interval_.count()), &Win32Timer::elapsed);
            if (id_ != 0) running()[id_] = this;
        }
    }
    bool isEnabled() const override { return id_ != 0; }
    Milliseconds interval() const override { return interval_; }

private:
    static void CALLBACK elapsed(HWND, UINT, UINT_PTR id, DWORD) {
        const auto found = running().find(id);
        if (found != running().end()) found->second->fire();
    }

    Milliseconds interval_;
    UINT_PTR id_ = 0;
};

}  // namespace

std::unique_ptr<Timer> SystemClock::createTimer(Milliseconds interval) { return std::make_unique<Win32Timer>(interval); }

void SystemClock::sleep(Milliseconds duration) { Sleep(static_cast<DWORD>(duration.count())); }

}  // namespace desktop
