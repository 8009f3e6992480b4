/*
 * Time here is a plain number that sleep() and advance() move forward. Timers register themselves
 * with the clock by raw pointer and leave the list when destroyed, while their owners hold the
 * objects. advance() repeatedly picks the earliest enabled timer due by the end time, moves the
 * clock to it and fires it.
 */
#include "manual_clock.h"

#include <algorithm>
#include <stdexcept>

namespace desktop::test {

class ManualClock::ManualTimer final : public Timer {
public:
    ManualTimer(ManualClock &clock, Milliseconds interval) : clock_(&clock), interval_(interval) {
        if (interval.count() <= 0) throw std::invalid_argument("a timer needs a positive interval");
        clock.timers_.push_back(this);
    }
    ~ManualTimer() override {
        if (clock_ != nullptr) std::erase(clock_->timers_, this);
    }

    void setEnabled(bool enabled) override {
        // Enabling a timer that already runs leaves its due time alone.
        if (enabled && !enabled_) due_ = clock_now() + interval_;
        enabled_ = enabled;
    }
    bool isEnabled() const override { return enabled_; }
    Milliseconds interval() const override { return interval_; }

    Milliseconds due() const { return due_; }
    void trigger() {
        // Rearmed before the handler runs, from the present time: with interval 10 and a sleep of
        // 35, advance(0) fires once at 35 and the next is due at 45.
        due_ = clock_now() + interval_;
        fire();
    }
    void forgetClock() { clock_ = nullptr; }

private:
    Milliseconds clock_now() const { return clock_ != nullptr ? clock_->now_ : Milliseconds{0}; }

    ManualClock *clock_;
    Milliseconds interval_;
    Milliseconds due_{0};
    bool enabled_ = false;
};

ManualClock::~ManualClock() {
    // Timers may outlive the clock and must not reach back into it.
    for (ManualTimer *timer : timers_) timer->forgetClock();
}

std::unique_ptr<Timer> ManualClock::createTimer(Milliseconds interval) {
    return std::make_unique<ManualTimer>(*this, interval);
}

void ManualClock::sleep(Milliseconds duration) {
    sleeps_.push_back(duration);
    now_ += duration;
}

void ManualClock::advance(Milliseconds duration) {
    const Milliseconds end = now_ + duration;
    for (;;) {
        // Handlers may enable, disable or destroy timers: look again after each one.
        ManualTimer *next = nullptr;
        for (ManualTimer *timer : timers_) {
            // The strict comparison lets the timer created first win a tie.
            if (timer->isEnabled() && timer->due() <= end && (next == nullptr || timer->due() < next->due())) {
                next = timer;
            }
        }
        if (next == nullptr) break;
        now_ = std::max(now_, next->due());
        next->trigger();
    }
    now_ = std::max(now_, end);
}

std::vector<Milliseconds> ManualClock::takeSleeps() {
    std::vector<Milliseconds> taken;
    taken.swap(sleeps_);
    return taken;
}

}  // namespace desktop::test
