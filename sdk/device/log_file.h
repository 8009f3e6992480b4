// The log file behind DoLog, shared with the batch writer (private to the SDK).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace ostrel::logfile {

// Room for one line: 20 characters of time stamp, "[", at most 1000 bytes of text, "]",
// CR LF.
inline constexpr std::size_t kLineCapacity = 1024;

// The descriptor of the log file, ready for a line, with the file's size; -1 (reported
// on standard output) when the file cannot be opened. The descriptor stays open between
// lines and is opened again when the path no longer names the same regular file.
int open(off_t &size);

// Empties the file when `size` is past the limit and reports it on standard output;
// true when it did, and the line at hand is then lost.
bool emptiedAtLimit(int fd, off_t size);

// Writes the time-stamped line holding the first len bytes of text into `line`;
// returns its length.
std::size_t formatLine(char (&line)[kLineCapacity], const char *text, int len);

// Writes all len bytes, finishing a write that a signal interrupted.
void writeWhole(int fd, const char *bytes, std::size_t len);

}  // namespace ostrel::logfile
