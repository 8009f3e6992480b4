// The parameter text install.exe starts programs with: every argument comes back whole
// from the system's own command line reader, quotes, spaces and a folder's trailing
// backslash included.
#include <gtest/gtest.h>

#include "installer_harness.h"

#include <shellapi.h>

#include "windows/windows_programs.h"

namespace installer_test {
namespace {

std::vector<std::string> readBack(const std::wstring &parameters) {
    int count = 0;
    wchar_t **words = CommandLineToArgvW((L"program.exe " + parameters).c_str(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; words != nullptr && i < count; ++i) arguments.push_back(utf8(words[i]));
    LocalFree(words);
    return arguments;
}

class ParameterText : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ParameterText, EachArgumentComesBackWhole) {
    EXPECT_EQ(readBack(installer::win::parameterText(GetParam())), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ParameterText,
    testing::Values(std::vector<std::string>{""}, std::vector<std::string>{"C:\\Program Files\\Vorn\\Driver"},
                    std::vector<std::string>{"C:\\Base\\", "--copy-folder", "C:\\Temp\\install-0123\\"},
                    std::vector<std::string>{"a \"quoted\" word", "back\\\\slashes\\\"", "Operação"}));

TEST(ParameterTextOfNothing, AnEmptyParameterIsOneEmptyQuotedArgument) {
    EXPECT_EQ(installer::win::parameterText({""}), L"\"\"");
}

}  // namespace
}  // namespace installer_test
