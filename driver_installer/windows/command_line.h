// The command line of a program started on Windows: the program's path in double quotes,
// then each argument after a space, as the C runtime and CommandLineToArgvW read it back.
#pragma once

#include <string>
#include <vector>

namespace varaset {

// An argument made only of letters, digits and the characters of switches and of a
// library's entry ("/-.,_") stands as it is; any other is put in double quotes, with the
// backslashes before a quote (and at the end) doubled and each quote escaped.
std::wstring commandLineArgument(const std::wstring &argument);
std::wstring commandLineOf(const std::wstring &program, const std::vector<std::wstring> &arguments);

}  // namespace varaset
