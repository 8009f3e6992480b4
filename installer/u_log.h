// The installer's trace log: time-stamped lines appended to a text file by every routine
// on entry ("->Name") and exit ("<-Name"), behind a switch and a level, trimmed from the
// top when the file grows past a limit. Off by default: then a call costs one test.
#pragma once

#include <cstdint>
#include <string>

namespace installer {

struct LogSettings {
    bool LOG__ON = false;        // master switch
    std::int32_t DEBUG_LEVEL = 0;  // highest level written
    std::string LOG_FILE;        // full path of the file
    std::int32_t LOG_SIZE = 0;   // a file larger than this is trimmed after the write
    std::int32_t SCRL_LINES = 0; // lines removed by one trim (the first line always stays)
};

// The declared log name; the default file is named after it.
inline constexpr const char *LOGNAME = "install_log";

// The process-wide settings; set them before the first traced call.
LogSettings &logSettings();

// Settings from the environment, for the installer program: INSTALL_LOG=LEVEL switches
// the log on at that level (1 exit lines, 2 entry lines too, 3 details); INSTALL_LOG_FILE
// names the file (default: the temporary folder's "install_log.txt"); the limit is 1 MiB
// and a trim removes 1000 lines. Unset or not a number above 0: off.
LogSettings logSettingsFromEnvironment();

// Appends "date-time-INFO" (the locale's short date and long time) when the log is on and
// DBG is at most DEBUG_LEVEL; characters 26 and 0 in INFO become "@". A new file starts
// with three header lines. Safe from several threads; lines never interleave. An error
// creating, writing or closing the file throws std::system_error; a failed trim leaves
// the file as it was.
void _LOG(std::int32_t DBG, std::string INFO);

}  // namespace installer
