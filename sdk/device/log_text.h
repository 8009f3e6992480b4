// Formatting of diagnostic log texts into gLogBuf (private to the SDK).
#pragma once

#include <sys/types.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "device/printf_format.h"

namespace ostrel {

// Module tags that lead every tagged text.
inline constexpr const char *kPrinterTag = "KVEXHWPrinter";
inline constexpr const char *kGraphicTag = "kvexGraphic";

// Formats the text into gLogBuf (cut at 1023 characters) and passes it to DoLog.
void logPlain(const char *format, ...) OSTREL_PRINTF_FORMAT(1, 2);
// The same, behind the printer module's tag and one blank.
void logPrinter(const char *format, ...) OSTREL_PRINTF_FORMAT(1, 2);
// The same, behind the graphics module's tag and one blank.
void logGraphic(const char *format, ...) OSTREL_PRINTF_FORMAT(1, 2);

// Plain texts for many lines in a row, written in large blocks. The file ends up byte for
// byte as with one DoLog per line, the emptying at the size limit included, and gLogBuf
// holds the last text, as after logPlain. Lines are in the file once the batch is
// flushed or destroyed. Where another process wrote meanwhile, every decision to empty
// the file is taken on its real size, as a single line's is.
class LogBatch {
public:
    LogBatch() = default;
    ~LogBatch() { flush(); }
    LogBatch(const LogBatch &) = delete;
    LogBatch &operator=(const LogBatch &) = delete;

    void plain(const char *format, ...) OSTREL_PRINTF_FORMAT(2, 3);
    void flush();

private:
    void add(const char *text, int len);
    void writeLineByLine(int fd, off_t size);

    bool measured_ = false;
    off_t fileSize_ = 0;  // the file's size before the pending lines
    std::string pending_;
    std::vector<std::size_t> lineEnds_;  // where each pending line ends in pending_
};

// Writes one line to standard output and flushes it, for the few conditions that
// are reported on the console rather than in the log.
void consoleLine(const char *format, ...) OSTREL_PRINTF_FORMAT(1, 2);

}  // namespace ostrel
