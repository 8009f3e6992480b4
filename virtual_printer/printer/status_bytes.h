// The status bytes the printer reports, built from the simulated state.
#pragma once

#include <cstdint>
#include <optional>

#include "virtual_printer/virtual_printer.h"

namespace vp {

// DLE EOT n, n 1-4: bits 1 and 4 always set, bits 0 and 7 always clear.
std::optional<std::uint8_t> realtimeStatus(int n, const SimulatedStatus &status);
// GS r n: 1 paper sensor, 2 drawer.
std::optional<std::uint8_t> transmittedStatus(int n, const SimulatedStatus &status);
// ESC ! ?: the label printer's status byte, 0 when nothing is amiss.
std::uint8_t labelStatus(const SimulatedStatus &status);

}  // namespace vp
