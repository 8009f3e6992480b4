// Window-system helpers that the tools' handlers call between blocking steps.
#pragma once

namespace desktop {

// Handles the window messages that are waiting (repaints, input) and returns.
void processPendingMessages();

// Shows the busy cursor over every window of the program while it lives.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

}  // namespace desktop
