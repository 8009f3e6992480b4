#include "device/bounded_format.h"

#include <cstdio>
#include <cstring>

namespace ostrel {
namespace {

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\''; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLengthModifier(char c) {
    return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't';
}

}  // namespace

const char *boundedFormat(const char *format, int limit, char (&storage)[kBoundedFormatCapacity]) {
    char precision[16];
    const int precisionLen = std::snprintf(precision, sizeof precision, ".%d", limit);
    std::size_t used = 0;
    bool changed = false;
    // Appends to storage, keeping room for the final NUL; false when it does not fit.
    const auto copy = [&](const char *bytes, std::size_t len) {
        if (used + len >= kBoundedFormatCapacity) return false;
        std::memcpy(storage + used, bytes, len);
        used += len;
        return true;
    };
    const char *p = format;
    while (*p != '\0') {
        const char *directive = std::strchr(p, '%');
        if (directive == nullptr) {
            if (!changed) return format;
            if (!copy(p, std::strlen(p))) return format;
            break;
        }
        const char *q = directive + 1;
        if (*q == '%') {
            if (!copy(p, static_cast<std::size_t>(q + 1 - p))) return format;
            p = q + 1;
            continue;
        }
        while (isFlag(*q)) ++q;
        if (*q == '*') {
            ++q;
        } else {
            while (isDigit(*q)) ++q;
        }
        const char *afterWidth = q;
        const bool hasPrecision = *q == '.';
        if (hasPrecision) {
            ++q;
            if (*q == '*') {
                ++q;
            } else {
                while (isDigit(*q)) ++q;
            }
        }
        while (isLengthModifier(*q)) ++q;
        if (*q == '\0') {
            if (!copy(p, static_cast<std::size_t>(q - p))) return format;
            p = q;
            break;
        }
        if (*q == 's' && !hasPrecision) {
            if (!copy(p, static_cast<std::size_t>(afterWidth - p)) ||
                !copy(precision, static_cast<std::size_t>(precisionLen)) ||
                !copy(afterWidth, static_cast<std::size_t>(q + 1 - afterWidth))) {
                return format;
            }
            changed = true;
        } else if (!copy(p, static_cast<std::size_t>(q + 1 - p))) {
            return format;
        }
        p = q + 1;
    }
    if (!changed) return format;
    storage[used] = '\0';
    return storage;
}

}  // namespace ostrel
