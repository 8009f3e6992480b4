// A clock that tests move by hand. Timers fire only inside advance(), in the order they
// fall due; a sleep moves time on without firing anything (the window is blocked), and
// a timer that fell due meanwhile fires once at the next advance, as a late timer does.
// A handler may enable, disable or destroy other timers, but not destroy its own.
#pragma once

#include <vector>

#include "clock.h"

namespace desktop::test {

class ManualClock final : public Clock {
public:
    ManualClock() = default;
    ~ManualClock() override;
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    std::unique_ptr<Timer> createTimer(Milliseconds interval) override;
    void sleep(Milliseconds duration) override;

    // Moves time on by `duration`, firing every timer that falls due on the way.
    void advance(Milliseconds duration);

    Milliseconds now() const { return now_; }
    // Every sleep since the last call, in order.
    std::vector<Milliseconds> takeSleeps();

private:
    class ManualTimer;
    friend class ManualTimer;

    std::vector<ManualTimer *> timers_;
    std::vector<Milliseconds> sleeps_;
    Milliseconds now_{0};
};

}  // namespace desktop::test
