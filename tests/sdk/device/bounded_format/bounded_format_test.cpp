/*
 * Checks the rewriting of a printf format that gives string directives a precision: first the
 * rewritten text, then which pointer comes back, then the bytes that vsnprintf makes of it. A
 * rewritten format lives in storage supplied by the caller, so that array must outlive its use. A
 * format left as it was comes back as the caller's own pointer.
 */
#include "device/bounded_format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using ostrel::boundedFormat;
using ostrel::kBoundedFormatCapacity;

struct Rewrite {
    const char *format;
    const char *expected;
};

TEST(BoundedFormat, GivesEachStringWithoutPrecisionTheLimit) {
    const std::vector<Rewrite> cases = {
        {"text=%s", "text=%.1023s"},
        {"%s() begin...", "%.1023s() begin..."},
        {"%s() %s%d", "%.1023s() %.1023s%d"},
        {"%-12s|%12s|%*s", "%-12.1023s|%12.1023s|%*.1023s"},
        {"%ls", "%.1023ls"},
        {"100%% %s", "100%% %.1023s"},
        {"%d,%zu,%02x,%s,%c", "%d,%zu,%02x,%.1023s,%c"},
        {"%.5s and %.*s", "%.5s and %.*s"},
        {"no directive", "no directive"},
        {"%d%%", "%d%%"},
        {"trailing %", "trailing %"},
    };
    for (const Rewrite &c : cases) {
        SCOPED_TRACE(c.format);
        char storage[kBoundedFormatCapacity];
        EXPECT_STREQ(boundedFormat(c.format, 1023, storage), c.expected);
    }
}

TEST(BoundedFormat, FormatThatNeedsNothingOrDoesNotFit_IsReturnedItself) {
    char storage[kBoundedFormatCapacity];
    const char *plain = "socketFd=%d";
    EXPECT_EQ(boundedFormat(plain, 1023, storage), plain);
    // Two characters below the capacity, the format itself would fit with its terminator; the five
    // added by \".1023\" push it over.
    const std::string longFormat = std::string(kBoundedFormatCapacity - 4, 'x') + "%s";
    EXPECT_EQ(boundedFormat(longFormat.c_str(), 1023, storage), longFormat.c_str());
}

// Declared apart from the definition because GCC rejects the attribute in this position on a
// definition.
std::string formatted(std::size_t room, const char *format, ...) __attribute__((format(printf, 2, 3)));
std::string formatted(std::size_t room, const char *format, ...) {
    std::vector<char> out(room);
    va_list args;
    va_start(args, format);
    std::vsnprintf(out.data(), room, format, args);
    va_end(args);
    return out.data();
}

// What a log line holds must not change: the cut falls at the buffer's end either way.
TEST(BoundedFormat, WritesTheSameBytesAsTheFormatItself) {
    const std::string text(5000, 'r');
    const std::string shortText = "short";
    for (const std::size_t room : {std::size_t{1}, std::size_t{20}, std::size_t{1010}, std::size_t{1024}}) {
        SCOPED_TRACE(room);
        char storage[kBoundedFormatCapacity];
        const char *format = "len=%zu,text=%s,more=%s";
        // The limit is the most text the buffer can hold. With room 20 it is 19:
        // \"len=5000,text=\" takes 14, so five letters fit under either format.
        const char *bounded = boundedFormat(format, static_cast<int>(room) - 1, storage);
        // Without a rewrite, the comparisons below would set the format against itself.
        ASSERT_NE(bounded, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        EXPECT_EQ(formatted(room, bounded, text.size(), text.c_str(), shortText.c_str()),
                  formatted(room, format, text.size(), text.c_str(), shortText.c_str()));
        EXPECT_EQ(formatted(room, bounded, shortText.size(), shortText.c_str(), text.c_str()),
                  formatted(room, format, shortText.size(), shortText.c_str(), text.c_str()));
#pragma GCC diagnostic pop
    }
}

}  // namespace
