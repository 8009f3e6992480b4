// The log file's place and removal on POSIX systems.
#include <unistd.h>

#include "test_log.h"

namespace ostrel::test {

std::string logFilePath() { return kLogPath; }

void clearLog() { unlink(kLogPath); }

}  // namespace ostrel::test
