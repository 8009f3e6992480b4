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
// names the file (default: "install_log.txt" in `tempFolder`, the run's temporary folder);
// the limit is 1 MiB and a trim removes 1000 lines. Unset or not a number above 0: off.
LogSettings logSettingsFromEnvironment(const std::string &tempFolder);

// Appends "date-time-INFO" (the locale's short date and long time) when the log is on and
// DBG is at most DEBUG_LEVEL; characters 26 and 0 in INFO become "@". A new file starts
// with three header lines. Safe from several threads; lines never interleave. The file is
// never written through a link planted at its name, nor when it is another user's or no
// regular file. A log that cannot be written is switched off, and standard error says so
// once: the run goes on without its trace. A failed trim leaves the file as it was.
void _LOG(std::int32_t DBG, std::string INFO) noexcept;

}  // namespace installer
