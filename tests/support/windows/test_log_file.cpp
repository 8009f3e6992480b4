// The log file's place and removal on Windows.
#include <windows.h>

#include "test_log.h"

namespace ostrel::test {

std::string logFilePath() {
    char folder[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof folder, folder);
    return std::string(folder, n > MAX_PATH ? 0 : n) + "kvexLog.log";
}

// The SDK keeps the log open between lines, and Windows keeps the name of a deleted file
// that is still open until its last handle closes: emptying it stands in for removing it.
void clearLog() {
    HANDLE file = CreateFileA(logFilePath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace ostrel::test
