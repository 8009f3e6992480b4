// The log file behind DoLog, shared with the batch writer (private to the SDK).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace ostrel::logfile {

// Room for one line: 20 characters of time stamp, "[", at most 1000 bytes of text, "]",
// CR LF.
inline constexpr std::size_t kLineCapacity = 1024;

// The descriptor of the log file, ready for a line, with the file's size; -1 (reported
// on standard output) when the file cannot be opened or is not one the process may write
// into. The descriptor stays open between lines, above the standard ones, and is opened
// again when it or the path no longer names the file it was opened on.
int open(off_t &size);

// When `size` is past the limit, empties the file if it still is under an exclusive lock
// and then reports it on standard output; true when it did (or failed to), and the line
// at hand is then lost. `size` becomes the file's size as the decision found it.
bool emptiedAtLimit(int fd, off_t &size);

// Writes the time-stamped line holding the first len bytes of text into `line`;
// returns its length.
std::size_t formatLine(char (&line)[kLineCapacity], const char *text, int len);

// Writes all len bytes, finishing a write that a signal interrupted.
void writeWhole(int fd, const char *bytes, std::size_t len);

}  // namespace ostrel::logfile
