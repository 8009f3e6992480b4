// The 64-bit test: whether this program runs under the 32-bit layer of a 64-bit Windows.
#pragma once

namespace varaset {

// False where kernel32.dll has no IsWow64Process; raises InstallError("Invalid handle")
// when the call fails.
bool IsWin64();

}  // namespace varaset
