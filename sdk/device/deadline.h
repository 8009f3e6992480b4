// Points in time by which a wait gives up (private to the SDK).
#pragma once

#include <chrono>
#include <climits>

namespace ostrel {

using Deadline = std::chrono::steady_clock::time_point;

// Long passed: a wait with it takes only what is there already.
inline constexpr Deadline kNoWait{};

inline Deadline deadlineIn(std::chrono::milliseconds span) { return std::chrono::steady_clock::now() + span; }

// Whole milliseconds left until the deadline; 0 once it has passed.
inline int msLeft(Deadline deadline) {
    const auto now = std::chrono::steady_clock::now();
    if (deadline <= now) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

}  // namespace ostrel
