/*
 * Turns a snapshot of the simulated state into the status answers by setting one bit group per
 * condition; nothing is kept between calls, so equal states give equal bytes. The two answers
 * chosen by a number return nullopt for a number they don't know, which keeps that apart from a
 * real zero byte. Where an answer has a single bit for errors, a shared helper merges the three
 * error flags.
 */
#include "printer/status_bytes.h"

namespace vp {
namespace {

constexpr std::uint8_t kFixedBits = 0x12;

bool anyError(const SimulatedStatus &s) { return s.cutterError || s.recoverableError || s.unrecoverableError; }

}  // namespace

// With the cover open and the drawer shut, n = 1 gives 0x12 | 0x04 | 0x08 = 0x1e and n = 2 gives
// 0x12 | 0x04 = 0x16.
std::optional<std::uint8_t> realtimeStatus(int n, const SimulatedStatus &s) {
    std::uint8_t byte = kFixedBits;
    switch (n) {
        case 1:  // printer: drawer connector pin 3 high while the drawer is shut; off-line
            if (!s.drawerOpen) byte |= 0x04;
            if (s.coverOpen || s.paper == PaperState::Out || anyError(s)) byte |= 0x08;
            return byte;
        case 2:  // off-line cause: cover, paper end, error
            if (s.coverOpen) byte |= 0x04;
            if (s.paper == PaperState::Out) byte |= 0x20;
            if (anyError(s)) byte |= 0x40;
            return byte;
        case 3:  // errors: cutter, unrecoverable, automatically recoverable
            if (s.cutterError) byte |= 0x08;
            if (s.unrecoverableError) byte |= 0x20;
            if (s.recoverableError) byte |= 0x40;
            return byte;
        case 4:  // paper roll sensor: near end (bits 2-3), end (bits 5-6)
            if (s.paper == PaperState::NearEnd) byte |= 0x0c;
            if (s.paper == PaperState::Out) byte |= 0x60;
            return byte;
        default: return std::nullopt;
    }
}

// Takes n as a number or as its ASCII digit. Near end and out are separate paper states, so an
// empty roll gives 0x0c without the near-end bits.
std::optional<std::uint8_t> transmittedStatus(int n, const SimulatedStatus &s) {
    switch (n) {
        case 1:
        case 49: return static_cast<std::uint8_t>((s.paper == PaperState::NearEnd ? 0x03 : 0) | (s.paper == PaperState::Out ? 0x0c : 0));
        case 2:
        case 50: return static_cast<std::uint8_t>(s.drawerOpen ? 0 : 1);
        default: return std::nullopt;
    }
}

// An idle printer with its drawer shut gives 14 00 00 00; opening the cover makes the first byte
// 0x3c. VirtualPrinter::automaticStatus masks these same bit positions, so the two must change
// together.
std::array<std::uint8_t, 4> automaticStatusMessage(const SimulatedStatus &s) {
    std::uint8_t printer = 0x10;
    if (!s.drawerOpen) printer |= 0x04;  // drawer connector pin 3 high while shut, as DLE EOT 1
    if (s.coverOpen || s.paper == PaperState::Out || anyError(s)) printer |= 0x08;
    if (s.coverOpen) printer |= 0x20;
    std::uint8_t errors = 0;
    if (s.cutterError) errors |= 0x08;
    if (s.unrecoverableError) errors |= 0x20;
    if (s.recoverableError) errors |= 0x40;
    std::uint8_t paper = 0;
    if (s.paper == PaperState::NearEnd) paper |= 0x03;
    if (s.paper == PaperState::Out) paper |= 0x0c;
    return {printer, errors, paper, 0x00};
}

std::uint8_t labelStatus(const SimulatedStatus &s) {
    std::uint8_t byte = 0;
    if (s.coverOpen) byte |= 0x01;
    if (s.paper == PaperState::Out) byte |= 0x04;
    if (anyError(s)) byte |= 0x80;
    return byte;
}

}  // namespace vp
