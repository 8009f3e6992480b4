/*
 * Turns a decoded command into one transcript line. Text and label lines are quoted, unknown and
 * incomplete input is shown in hex with its size, and other commands get their name, their
 * parameters in hex and a short form of the payload.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "decoder/command.h"

namespace vp {
namespace {

constexpr std::size_t kMaxShownBytes = 48;

// Of 60 bytes, the first 48 are written and " ..." stands for the rest.
void appendHex(std::string &out, const Bytes &bytes) {
    char hex[4];
    std::size_t shown = std::min(bytes.size(), kMaxShownBytes);
    for (std::size_t i = 0; i < shown; ++i) {
        std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", bytes[i]);
        out += hex;
    }
    if (shown < bytes.size()) out += " ...";
}

// Quotes, backslashes and bytes outside printable ASCII become \xHH, so a control byte can't break
// the transcript line.
void appendQuoted(std::string &out, const Bytes &bytes) {
    out += '"';
    for (std::uint8_t b : bytes) {
        if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\') {
            out += static_cast<char>(b);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            out += escaped;
        }
    }
    out += '"';
}

// Bytes from 0x80 up pass, and appendQuoted() then escapes them: E9 is written as \xE9.
bool isPrintable(const Bytes &bytes) {
    for (std::uint8_t b : bytes) {
        if (b < 0x20 || b == 0x7f) return false;
    }
    return true;
}

}  // namespace

std::string describe(const Command &command) {
    std::string line;
    switch (command.op) {
        case Op::Text:
        case Op::CpclLine:
        case Op::TsplLine:
            line = std::string(command.name) + ' ';
            appendQuoted(line, command.data);
            return line;
        case Op::Unknown:
        case Op::Incomplete:
            line = std::string(command.name) + ": ";
            appendHex(line, command.data);
            line += " (" + std::to_string(command.data.size()) + " bytes)";
            return line;
        default: break;
    }
    line = std::string(command.name);
    if (!command.params.empty()) {
        line += ": ";
        appendHex(line, command.params);
    }
    // Must come before the payload test, because an oversized command carries no data and would
    // otherwise look like one without a payload.
    if (command.op == Op::Oversized) {
        line += " (payload too large, skipped)";
    } else if (!command.data.empty()) {
        line += " + ";
        if (isPrintable(command.data) && command.data.size() <= 256) {
            appendQuoted(line, command.data);
        } else {
            line += std::to_string(command.data.size()) + " data bytes";
        }
    }
    return line;
}

}  // namespace vp
