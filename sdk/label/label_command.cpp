/*
 * Turns a builder's checks and format into a single device write; the checks run first, so a
 * refused argument, such as a null text, is never formatted.
 */
#include "label/label_command.h"

#include <cstdarg>
#include <cstdio>

#include "device/command.h"

namespace ostrel::label {

int sendLabelCommand(std::initializer_list<Check> checks, const char *format, ...) {
    for (const Check &check : checks) {
        if (!check.passed) return check.code;
    }

    char text[kMaxCommandLength + 1] = {};
    va_list args;
    va_start(args, format);
    int len = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf() returns the full length even when it cuts the text, so 256 or more shows that
    // the command did not fit.
    if (len < 0 || len > kMaxCommandLength) return -1;

    return sendBytes(text, len) == len ? 0 : -1;
}

}  // namespace ostrel::label
