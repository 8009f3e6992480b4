// printf formats whose texts stop at the buffer's end (private to the SDK).
#pragma once

#include <cstddef>

namespace ostrel {

// Room for a rewritten format: longer formats are used as they are.
inline constexpr std::size_t kBoundedFormatCapacity = 512;

// `format` with the precision `limit` given to each %s that has none, written into
// `storage`; `format` itself when no %s needs one or the result would not fit. With
// `limit` at least the room left in the buffer, the bytes written stay the same, but
// vsnprintf no longer measures a whole receipt to keep its first kilobyte.
const char *boundedFormat(const char *format, int limit, char (&storage)[kBoundedFormatCapacity])
    __attribute__((format_arg(1)));

}  // namespace ostrel
