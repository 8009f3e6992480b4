// The frame shared by the CPCL and TSPL command builders: each exported function names its
// argument checks and its command format in one call, and sendLabelCommand() runs them.
// Private to the SDK.
#pragma once

#include <initializer_list>

#include "device/printf_format.h"

namespace ostrel::label {

// The outcome of one argument check: the code to return when it failed.
struct Check {
    bool passed;
    int code;
};

constexpr Check atLeast(int value, int min, int code = -1) {
    return {value >= min, code};
}

constexpr Check inRange(int value, int min, int max, int code = -1) {
    return {value >= min && value <= max, code};
}

constexpr Check oneOf(int value, std::initializer_list<int> allowed, int code = -1) {
    for (int candidate : allowed) {
        if (value == candidate) return {true, code};
    }
    return {false, code};
}

// Caller texts are formatted into the command, so a null one is refused.
constexpr Check present(const char *text, int code = -1) {
    return {text != nullptr, code};
}

// The rotations that TSPL takes, in degrees.
constexpr Check rightAngle(int value, int code = -1) {
    return oneOf(value, {0, 90, 180, 270}, code);
}

// The longest command text: the builders format into 256-byte buffers.
inline constexpr int kMaxCommandLength = 255;

// Returns the code of the first failed check; otherwise formats the command text and sends
// it through writeData(). 0 when the whole text was written; -1 for a text longer than
// kMaxCommandLength (nothing sent: a cut command would leave the printer waiting for the
// rest of it) or a write that did not take the whole text.
int sendLabelCommand(std::initializer_list<Check> checks, const char *format, ...)
    OSTREL_PRINTF_FORMAT(2, 3);

}  // namespace ostrel::label
