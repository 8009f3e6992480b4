// On Windows the SDK's log lives in the temporary folder (%TMP%, then %TEMP%): each test
// program gets a fresh one of its own, so that it sees only the lines it caused. It is
// the program's current folder too, where the shared suites' scratch files go
// (scratch_path.h).
#include <windows.h>

#include <random>
#include <string>

#include "private_tmp.h"

namespace ostrel::test {

bool enterPrivateTmp() {
    char base[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof base, base);
    if (n == 0 || n > MAX_PATH) return false;
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = std::string(base, n) + "ostrel-test-" + std::to_string(seed());
        if (!CreateDirectoryA(folder.c_str(), nullptr)) continue;
        return SetEnvironmentVariableA("TMP", folder.c_str()) && SetEnvironmentVariableA("TEMP", folder.c_str()) &&
               SetCurrentDirectoryA(folder.c_str());
    }
    return false;
}

}  // namespace ostrel::test
