// The status bytes the printer reports, built from the simulated state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "virtual_printer/virtual_printer.h"

namespace vp {

// DLE EOT n, n 1-4: bits 1 and 4 always set, bits 0 and 7 always clear.
std::optional<std::uint8_t> realtimeStatus(int n, const SimulatedStatus &status);
// GS r n: 1 paper sensor, 2 drawer.
std::optional<std::uint8_t> transmittedStatus(int n, const SimulatedStatus &status);
// The four bytes of an automatic status back message (GS a): printer, error and paper
// sensor information and a fourth byte with nothing to report. Bit 4 of the first byte
// is set and its bit 1 clear, which tells it from a DLE EOT answer.
std::array<std::uint8_t, 4> automaticStatusMessage(const SimulatedStatus &status);
// ESC ! ?: the label printer's status byte, 0 when nothing is amiss.
std::uint8_t labelStatus(const SimulatedStatus &status);

}  // namespace vp
