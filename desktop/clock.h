// Time as the desktop tools see it: repeating timers that fire on the window's thread,
// and blocking waits. Windows and routines take a Clock, so that the tools run on real
// time and tests advance time by hand.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace desktop {

using Milliseconds = std::chrono::milliseconds;

// A repeating timer, created stopped. Enabling a stopped timer starts its interval from
// now; enabling a running one changes nothing. Its handler runs on the window's thread.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    virtual Milliseconds interval() const = 0;
    void setOnTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }

protected:
    void fire() {
        if (onTimer_) onTimer_();
    }

private:
    std::function<void()> onTimer_;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::unique_ptr<Timer> createTimer(Milliseconds interval) = 0;
    // Blocks the calling thread; no window message is handled meanwhile.
    virtual void sleep(Milliseconds duration) = 0;
};

// Real time: the window system's timers on the calling thread (Qt's on Linux, SetTimer on
// Windows), and thread sleeps.
class SystemClock final : public Clock {
public:
    std::unique_ptr<Timer> createTimer(Milliseconds interval) override;
    void sleep(Milliseconds duration) override;
};

}  // namespace desktop
