#include "printer_status.h"

namespace mtxapp {

namespace {

// Bits 1 and 4 are set, bits 0 and 7 clear, in every real-time status byte.
constexpr std::uint8_t kFixedMask = 0x93;
constexpr std::uint8_t kFixedBits = 0x12;

constexpr std::uint8_t kCoverOpenBit = 0x04;      // off-line status, bit 2
constexpr std::uint8_t kPaperStopBit = 0x20;      // off-line status, bit 5: stopped for paper end
constexpr std::uint8_t kPaperNearEndBits = 0x0C;  // paper sensors, bits 2-3
constexpr std::uint8_t kPaperEndBits = 0x60;      // paper sensors, bits 5-6

bool isStatusByte(std::optional<std::uint8_t> answer) {
    return answer.has_value() && (*answer & kFixedMask) == kFixedBits;
}

}  // namespace

PrinterConditions conditionsFrom(std::optional<std::uint8_t> offlineStatus, std::optional<std::uint8_t> paperStatus) {
    PrinterConditions conditions;
    if (!isStatusByte(offlineStatus)) {
        conditions.offline = true;
        return conditions;
    }
    conditions.coverOpen = (*offlineStatus & kCoverOpenBit) != 0;
    conditions.paperOut = (*offlineStatus & kPaperStopBit) != 0;
    // A printer that answers the first request but not the second is still there: the
    // paper is then only known from the off-line byte.
    if (isStatusByte(paperStatus)) {
        conditions.paperOut = conditions.paperOut || (*paperStatus & kPaperEndBits) != 0;
        conditions.paperLow = !conditions.paperOut && (*paperStatus & kPaperNearEndBits) != 0;
    }
    return conditions;
}

PrinterConditions queryConditions(const StatusExchange &exchange) {
    const std::optional<std::uint8_t> offline = exchange(kOfflineStatus);
    if (!isStatusByte(offline)) return conditionsFrom(offline, std::nullopt);
    return conditionsFrom(offline, exchange(kPaperStatus));
}

}  // namespace mtxapp
