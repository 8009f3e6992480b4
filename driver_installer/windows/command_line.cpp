/*
 * Builds a command line that splits back into the same arguments, quoting an argument only when it
 * holds something beyond plain characters.
 */
#include "windows/command_line.h"

#include <cwctype>

namespace varaset {

namespace {

bool isBareWord(const std::wstring &argument) {
    // An empty argument has to become a pair of quotes, or it would vanish from the line.
    if (argument.empty()) return false;
    for (const wchar_t c : argument) {
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
        if (!plain && std::wstring_view(L"/-.,_").find(c) == std::wstring_view::npos) return false;
    }
    return true;
}

}  // namespace

std::wstring commandLineArgument(const std::wstring &argument) {
    if (isBareWord(argument)) return argument;
    std::wstring quoted = L"\"";
    // Backslashes are held back until the next character shows whether they must be doubled.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // One backslash before a quote becomes 1 * 2 + 1 = 3: two for itself, one to escape
            // the quote.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    // A trailing backslash is doubled, or it would escape the closing quote.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring commandLineOf(const std::wstring &program, const std::vector<std::wstring> &arguments) {
    // A Windows path holds no double quote, so the program's own quotes need no escape.
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring &argument : arguments) line += L" " + commandLineArgument(argument);
    return line;
}

}  // namespace varaset
