// Formatting of diagnostic log texts into gLogBuf (private to the SDK).
#pragma once

#include <cstdarg>

namespace ostrel {

// Module tags that lead every tagged text.
inline constexpr const char *kPrinterTag = "KVEXHWPrinter";
inline constexpr const char *kGraphicTag = "kvexGraphic";

// Formats the text into gLogBuf (cut at 1023 characters) and passes it to DoLog.
void logPlain(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same, behind the printer module's tag and one blank.
void logPrinter(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same, behind the graphics module's tag and one blank.
void logGraphic(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes one line to standard output and flushes it, for the few conditions that
// are reported on the console rather than in the log.
void consoleLine(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ostrel
