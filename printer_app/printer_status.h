// The printer's real-time status (the answers to DLE EOT) as the conditions a print system
// shows: off-line, cover open, paper out, paper low.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace mtxapp {

struct PrinterConditions {
    bool offline = false;    // no answer, or not a status byte
    bool coverOpen = false;
    bool paperOut = false;
    bool paperLow = false;

    // Printing waits while these last.
    bool stopsPrinting() const { return offline || coverOpen || paperOut; }
    bool operator==(const PrinterConditions &) const = default;
};

// The real-time status requests asked: 2, the off-line status, and 4, the paper roll sensors.
inline constexpr std::uint8_t kOfflineStatus = 2;
inline constexpr std::uint8_t kPaperStatus = 4;

// The conditions the two answers show; an empty answer is a printer that did not answer.
PrinterConditions conditionsFrom(std::optional<std::uint8_t> offlineStatus, std::optional<std::uint8_t> paperStatus);

// Sends DLE EOT n and returns the one byte answered, or nothing.
using StatusExchange = std::function<std::optional<std::uint8_t>(std::uint8_t request)>;

// Asks the printer both requests (the paper only when it answered the first).
PrinterConditions queryConditions(const StatusExchange &exchange);

}  // namespace mtxapp
