// The engine's texts are UTF-8; Windows takes and gives UTF-16.
#pragma once

#include <string>

namespace installer::win {

std::wstring wide(const std::string &utf8);
std::string utf8(const std::wstring &wide);
std::string utf8(const wchar_t *wide);

// The system's message for an error code, one line, UTF-8.
std::string errorMessage(unsigned long error);

}  // namespace installer::win
