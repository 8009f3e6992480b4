#include "device/log_text.h"

#include <cstdio>
#include <cstring>

#include "device/bounded_format.h"
#include "device/log_file.h"
#include "ostrel.h"

namespace ostrel {
namespace {

// No text holds more than gLogBuf: a longer argument is cut there anyway.
constexpr int kTextLimit = static_cast<int>(sizeof gLogBuf) - 1;

OSTREL_PRINTF_FORMAT(2, 0) void logTagged(const char *tag, const char *format, va_list args) {
    int used = 0;
    if (tag != nullptr) {
        used = std::snprintf(gLogBuf, sizeof gLogBuf, "%s ", tag);
    }
    char bounded[kBoundedFormatCapacity];
    std::vsnprintf(gLogBuf + used, sizeof gLogBuf - static_cast<size_t>(used), boundedFormat(format, kTextLimit, bounded),
                   args);
    DoLog(gLogBuf, static_cast<int>(std::strlen(gLogBuf)));
}

// Blocks of this size keep the write calls few without holding much memory.
constexpr std::size_t kBatchBlock = 64 * 1024;

}  // namespace

void LogBatch::plain(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char bounded[kBoundedFormatCapacity];
    std::vsnprintf(gLogBuf, sizeof gLogBuf, boundedFormat(format, kTextLimit, bounded), args);
    va_end(args);
    add(gLogBuf, static_cast<int>(std::strlen(gLogBuf)));
}

void LogBatch::add(const char *text, int len) {
    if (len <= 0) return;
    if (!measured_) {
        if (logfile::open(fileSize_) < 0) return;  // reported, and the line lost, as DoLog does
        measured_ = true;
    }
    // The size DoLog would measure for this line, as far as this process knows: the file
    // with the pending lines. Past the limit, the file itself decides.
    if (fileSize_ + static_cast<off_t>(pending_.size()) > static_cast<off_t>(MAXLOGFILESIZE)) {
        flush();
        const int fd = logfile::open(fileSize_);
        if (fd < 0) return;
        measured_ = true;
        if (logfile::emptiedAtLimit(fd, fileSize_)) return;
    }
    char line[logfile::kLineCapacity];
    pending_.append(line, logfile::formatLine(line, text, len));
    lineEnds_.push_back(pending_.size());
    if (pending_.size() >= kBatchBlock) flush();
}

void LogBatch::flush() {
    if (pending_.empty()) return;
    off_t size = 0;
    const int fd = logfile::open(size);
    if (fd >= 0) {
        if (size == fileSize_) {
            logfile::writeWhole(fd, pending_.data(), pending_.size());
        } else {
            writeLineByLine(fd, size);
        }
    }
    pending_.clear();
    lineEnds_.clear();
    measured_ = false;  // others may have written meanwhile
}

// Someone else wrote since the pending lines were measured: each line is decided on the
// size the file has now, the runs between two emptyings still written in one call.
void LogBatch::writeLineByLine(int fd, off_t size) {
    std::size_t from = 0;
    std::size_t start = 0;
    for (const std::size_t end : lineEnds_) {
        bool lost = false;
        if (size > static_cast<off_t>(MAXLOGFILESIZE)) {
            logfile::writeWhole(fd, pending_.data() + from, start - from);
            lost = logfile::emptiedAtLimit(fd, size);
            from = lost ? end : start;
        }
        if (!lost) size += static_cast<off_t>(end - start);
        start = end;
    }
    logfile::writeWhole(fd, pending_.data() + from, pending_.size() - from);
}

void logPlain(const char *format, ...) {
    va_list args;
    va_start(args, format);
    logTagged(nullptr, format, args);
    va_end(args);
}

void logPrinter(const char *format, ...) {
    va_list args;
    va_start(args, format);
    logTagged(kPrinterTag, format, args);
    va_end(args);
}

void logGraphic(const char *format, ...) {
    va_list args;
    va_start(args, format);
    logTagged(kGraphicTag, format, args);
    va_end(args);
}

void consoleLine(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

}  // namespace ostrel
