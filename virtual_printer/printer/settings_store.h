// The printer's stored settings in a small text file, one "key=value" line each.
#pragma once

#include <string>

#include "virtual_printer/virtual_printer.h"

namespace vp {

// Four decimal numbers 0-255 joined by dots, as the network settings hold them.
bool isDottedIpv4(const std::string &text);

// Missing file or keys keep the factory values; unreadable values are ignored.
PrinterSettings loadSettings(const std::string &path);
// Writes the file anew (through a temporary file, so a crash never leaves half of it).
bool saveSettings(const std::string &path, const PrinterSettings &settings);

}  // namespace vp
