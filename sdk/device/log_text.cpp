#include "device/log_text.h"

#include <cstdio>
#include <cstring>

#include "ostrel.h"

namespace ostrel {
namespace {

__attribute__((format(printf, 2, 0))) void logTagged(const char *tag, const char *format, va_list args) {
    int used = 0;
    if (tag != nullptr) {
        used = std::snprintf(gLogBuf, sizeof gLogBuf, "%s ", tag);
    }
    std::vsnprintf(gLogBuf + used, sizeof gLogBuf - static_cast<size_t>(used), format, args);
    DoLog(gLogBuf, static_cast<int>(std::strlen(gLogBuf)));
}

}  // namespace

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
