// Syntax of the two label languages' command lines, shared by the decoder (which tells
// label commands from receipt text) and the label interpreters.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

struct TsplArgument {
    std::string text;    // without the quotes
    bool quoted = false;
};

struct TsplCommand {
    std::string keyword;
    std::vector<TsplArgument> args;
};

// A line (without its CR LF) that is a well-formed TSPL command.
std::optional<TsplCommand> parseTsplLine(std::string_view line);

// "! offset 200 200 height quantity": the line that opens a CPCL label.
bool isCpclSessionStart(std::string_view line);

// Integer at the start of a TSPL number argument ("60 mm", "2mm", "-203"); 0 when none.
int tsplNumber(const TsplArgument &argument);

// Splits a CPCL line into blank-separated words.
std::vector<std::string_view> cpclWords(std::string_view line);

}  // namespace vp
