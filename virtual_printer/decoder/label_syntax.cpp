/*
 * Decides whether a line is a well-formed label command and splits it into its parts.
 * parseTsplLine() looks up the keyword, splits the arguments and accepts the line only if their
 * number and kinds fit one of the keyword's forms; SET lines take a path of their own. This
 * strictness lets receipt text that merely starts with a keyword remain text. The CPCL side only
 * splits words and recognizes the opening line.
 */
#include "decoder/label_syntax.h"

#include <cctype>
#include <charconv>

namespace vp {
namespace {

// Argument patterns, one character per argument: n number (unit allowed), s quoted text,
// w bare word. Accepted forms are separated by '|'; an empty form takes no arguments.
struct TsplSyntax {
    std::string_view keyword;
    std::string_view forms;
};

constexpr TsplSyntax kTsplSyntax[] = {
    {"SIZE", "nn|n"},
    {"GAP", "nn"},
    {"BLINE", "nn"},
    {"REFERENCE", "nn"},
    {"DIRECTION", "n|nn"},
    {"CLS", ""},
    {"BAR", "nnnn"},
    {"BOX", "nnnnn|nnnnnn"},
    {"CIRCLE", "nnnn"},
    {"REVERSE", "nnnn"},
    {"ERASE", "nnnn"},
    {"TEXT", "nnsnnns|nnsnnnns"},
    {"BARCODE", "nnsnnnnns|nnsnnnnnns"},
    {"QRCODE", "nnwnwns|nnwnwnwws|nnwnwnws"},
    {"PRINT", "n|nn"},
    {"BACKFEED", "n"},
    {"FORMFEED", ""},
    {"FEED", "n"},
    {"HOME", ""},
    {"SPEED", "n"},
    {"DENSITY", "n"},
    {"SHIFT", "n|nn"},
    {"OFFSET", "n"},
    {"CODEPAGE", "w"},
    {"COUNTRY", "w"},
    {"SOUND", "nn"},
    {"BEEP", ""},
    {"CASHDRAWER", "nnn"},
    {"SELFTEST", "|w"},
    {"~!T", ""},
};

// A SET line is accepted for these keys only; parseSetLine() doesn't check the value.
constexpr std::string_view kSetKeys[] = {"REPRINT", "PRINTKEY", "KEY1", "KEY2", "TEAR", "PEEL", "CUTTER", "HEAD", "GAP", "COUNTER"};

std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Accepts an optional sign, digits or dots, then nothing or the unit mm or dot, with or without a
// blank before it. "60 mm" and "-203" pass; "60 cm" and a lone "-" don't.
bool isNumber(std::string_view text) {
    text = trim(text);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < text.size() && (std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.')) ++digits;
    if (digits == 0) return false;
    std::string_view unit = trim(text.substr(digits));
    return unit.empty() || unit == "mm" || unit == "dot";
}

// Splits at commas outside quotes: 10,"A,B" gives 10 and the quoted text A,B. On failure, args may
// already hold the arguments before the bad one.
bool splitArguments(std::string_view text, std::vector<TsplArgument> &args) {
    std::size_t at = 0;
    // The test includes the end of the text so that a trailing comma starts one more argument,
    // which is empty and makes the line fail.
    while (at <= text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        TsplArgument argument;
        if (at < text.size() && text[at] == '"') {
            std::size_t close = text.find('"', at + 1);
            if (close == std::string_view::npos) return false;
            argument.text = std::string(text.substr(at + 1, close - at - 1));
            argument.quoted = true;
            at = close + 1;
            while (at < text.size() && text[at] == ' ') ++at;
            // After the closing quote only blanks may come before the comma or the end, so "A"B is
            // rejected.
            if (at < text.size() && text[at] != ',') return false;
        } else {
            std::size_t comma = text.find(',', at);
            if (comma == std::string_view::npos) comma = text.size();
            argument.text = std::string(trim(text.substr(at, comma - at)));
            // An empty argument is accepted only in quotes.
            if (argument.text.empty()) return false;
            at = comma;
        }
        args.push_back(std::move(argument));
        if (at >= text.size()) break;
        ++at;  // the comma
    }
    return true;
}

// Each letter of the form must fit the argument at the same position. An empty form fits only an
// empty argument list.
bool matchesForm(std::string_view form, const std::vector<TsplArgument> &args) {
    if (form.size() != args.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const TsplArgument &argument = args[i];
        switch (form[i]) {
            case 'n':
                if (argument.quoted || !isNumber(argument.text)) return false;
                break;
            case 's':
                if (!argument.quoted) return false;
                break;
            default:
                if (argument.quoted) return false;
                break;
        }
    }
    return true;
}

// For "PEEL ON" the result is the keyword SET with the arguments PEEL and ON. All that follows the
// key is one argument, even with blanks in it; a key without a value is rejected.
std::optional<TsplCommand> parseSetLine(std::string_view rest) {
    std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::string_view key = rest.substr(0, space);
    for (std::string_view known : kSetKeys) {
        if (key == known) {
            TsplCommand command{"SET", {{std::string(key), false}, {std::string(trim(rest.substr(space))), false}}};
            return command;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<TsplCommand> parseTsplLine(std::string_view line) {
    std::size_t space = line.find(' ');
    // Without a blank, space is npos and the whole line is the keyword. The comparison is
    // case-sensitive.
    std::string_view keyword = line.substr(0, space);
    std::string_view rest = space == std::string_view::npos ? std::string_view() : trim(line.substr(space));
    if (keyword == "SET") return parseSetLine(rest);
    for (const TsplSyntax &syntax : kTsplSyntax) {
        if (keyword != syntax.keyword) continue;
        TsplCommand command{std::string(keyword), {}};
        // The empty case is left out because splitArguments() fails on empty text, while a bare
        // "CLS" must reach its empty form with no arguments.
        if (!rest.empty() && !splitArguments(rest, command.args)) return std::nullopt;
        std::string_view forms = syntax.forms;
        // Tries the forms from left to right. For "PRINT 1,2" the form n fails on the argument
        // count, then nn fits.
        for (;;) {
            std::size_t bar = forms.find('|');
            if (matchesForm(forms.substr(0, bar), command.args)) return command;
            if (bar == std::string_view::npos) return std::nullopt;
            forms.remove_prefix(bar + 1);
        }
    }
    return std::nullopt;
}

// Reading stops at the first character that can't belong to an integer, so "2.5 mm" gives 2. A
// number too large for int leaves value at 0.
int tsplNumber(const TsplArgument &argument) {
    std::string_view text = trim(argument.text);
    // std::from_chars takes a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The words are views into the line, so they are valid only as long as its text is. Runs of blanks
// and blanks at either end make no empty words.
std::vector<std::string_view> cpclWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// "! 0 200 200 400 1" qualifies: exactly six words, the first a lone "!" and the other five
// numbers. Receipt text such as "! SALE !" doesn't.
bool isCpclSessionStart(std::string_view line) {
    std::vector<std::string_view> words = cpclWords(line);
    if (words.size() != 6 || words[0] != "!") return false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (!isNumber(words[i])) return false;
    }
    return true;
}

}  // namespace vp
