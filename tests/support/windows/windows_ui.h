// Driving another program's Win32 windows from a test: bounded waits, the programs beside
// the test, and real mouse clicks.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace ostrel::test {

// The variable's value, empty when unset.
std::string environment(const char *name);

// Polls `condition` every 50 ms until it holds or `limit` has passed; the last answer.
bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

// The path of `name` in the folder of this test program (where the build puts the tools).
std::wstring besideThisProgram(const wchar_t *name);

// A real click at the control's centre, once the control is what the screen shows there
// (a window just shown may not be mapped yet).
void clickAtCentre(HWND control);

}  // namespace ostrel::test
