#include "device/log_text.h"

#include <cstdio>
#include <cstring>

#include "device/log_file.h"
#include "ostrel.h"

namespace ostrel {
namespace {

OSTREL_PRINTF_FORMAT(2, 0) void logTagged(const char *tag, const char *format, va_list args) {
    int used = 0;
    if (tag != nullptr) {
        used = std::snprintf(gLogBuf, sizeof gLogBuf, "%s ", tag);
    }
    std::vsnprintf(gLogBuf + used, sizeof gLogBuf - static_cast<size_t>(used), format, args);
    DoLog(gLogBuf, static_cast<int>(std::strlen(gLogBuf)));
}

// Blocks of this size keep the write calls few without holding much memory.
constexpr std::size_t kBatchBlock = 64 * 1024;

}  // namespace

void LogBatch::plain(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(gLogBuf, sizeof gLogBuf, format, args);
    va_end(args);
    add(gLogBuf, static_cast<int>(std::strlen(gLogBuf)));
}

void LogBatch::add(const char *text, int len) {
    if (len <= 0) return;
    if (!measured_) {
        if (logfile::open(fileSize_) < 0) return;  // reported, and the line lost, as DoLog does
        measured_ = true;
    }
    // The size DoLog would measure for this line: the file with the pending lines.
    const off_t size = fileSize_ + static_cast<off_t>(pending_.size());
    if (size > static_cast<off_t>(MAXLOGFILESIZE)) {
        // Writing the pending lines first would leave the same empty file.
        off_t ignored = 0;
        const int fd = logfile::open(ignored);
        if (fd >= 0) logfile::emptiedAtLimit(fd, size);
        pending_.clear();
        fileSize_ = 0;
        return;
    }
    char line[logfile::kLineCapacity];
    pending_.append(line, logfile::formatLine(line, text, len));
    if (pending_.size() >= kBatchBlock) flush();
}

void LogBatch::flush() {
    if (pending_.empty()) return;
    off_t ignored = 0;
    const int fd = logfile::open(ignored);
    if (fd >= 0) logfile::writeWhole(fd, pending_.data(), pending_.size());
    pending_.clear();
    measured_ = false;  // others may have written meanwhile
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
