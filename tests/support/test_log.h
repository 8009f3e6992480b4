// Reading the SDK's diagnostic log from tests. Every test program runs in a private
// /tmp (see main/private_tmp.cpp), so the log a test reads holds only its own lines.
#pragma once

#include <string>
#include <vector>

namespace ostrel::test {

inline constexpr const char *kLogPath = "/tmp/kvexLog.log";
// Where the SDK writes its log on this system: kLogPath, or %TEMP%\kvexLog.log on Windows.
std::string logFilePath();

// The whole file as it is on disk ("" when it does not exist).
std::string readLogFile();
// The text between the brackets of every line, in order, time stamps dropped.
std::vector<std::string> logTexts();
// True when some line's text equals `text`.
bool logHas(const std::string &text);
// Removes the log file (empties it on Windows, where the SDK holds it open).
void clearLog();
// A text of the printer module as it appears in the log: behind its tag and one blank.
inline std::string printerText(const std::string &text) { return "KVEXHWPrinter " + text; }

}  // namespace ostrel::test
