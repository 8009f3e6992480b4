/*
 * Implements the clock with Qt: a QTimer's timeout calls the handler set on the Timer, and sleep
 * blocks the calling thread. Timers fire only while their thread runs an event loop.
 */
#include "clock.h"

#include <QThread>
#include <QTimer>

namespace desktop {

namespace {

class QtTimer final : public Timer {
public:
    explicit QtTimer(Milliseconds interval) {
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }
    void setEnabled(bool enabled) override {
        if (!enabled) {
            // Starting an active QTimer again would restart its interval and delay the next tick.
            timer_.stop();
        } else if (!timer_.isActive()) {
            timer_.start();
        }
    }
    bool isEnabled() const override { return timer_.isActive(); }
    Milliseconds interval() const override { return timer_.intervalAsDuration(); }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<Timer> SystemClock::createTimer(Milliseconds interval) { return std::make_unique<QtTimer>(interval); }

void SystemClock::sleep(Milliseconds duration) { QThread::msleep(static_cast<unsigned long>(duration.count())); }

}  // namespace desktop
