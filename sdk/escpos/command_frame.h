// The frame shared by the short ESC/POS commands: each command is one row of data (its
// name, its argument checks in order, how its bytes are built, its write-failure code)
// and runCommand() runs any row. Private to the SDK.
#pragma once

#include <array>
#include <climits>
#include <initializer_list>

namespace ostrel::escpos {

// The arguments of one call, in the order of the exported function's parameters.
using Args = std::array<int, 5>;

inline constexpr int kNoUpperBound = INT_MAX;

// ESC/POS command introducers.
inline constexpr int ESC = 0x1B;
inline constexpr int GS = 0x1D;
inline constexpr int FS = 0x1C;
inline constexpr int DLE = 0x10;
inline constexpr int EOT = 0x04;

// The argument at `arg` must lie in [min, max]. On failure the frame logs
// "<name>() <failure><value>" (logged rows only) and returns `code`.
struct ArgCheck {
    int arg = 0;
    int min = 0;
    int max = 0;
    int code = 0;  // 0 marks an unused entry: a row has at most five checks
    const char *failure = nullptr;
};

// Writes the command into out, from index 0, and returns its length.
using Builder = int (*)(const Args &args, unsigned char *out);

// Logged rows write "begin...", their check failures and the ready/Success/fail lines;
// silent rows write nothing of their own.
enum class Logging { Logged, Silent };

struct CommandRow {
    const char *name;
    Logging logging;
    std::array<ArgCheck, 5> checks;
    Builder build;
    int writeFailure;
};

// Writes the low 8 bits of each value to out; returns the count.
int putBytes(unsigned char *out, std::initializer_list<int> values);

// Checks the arguments, builds the command in gCmdBuf and sends it; 0 when sent in full,
// the failed check's code, or the row's write-failure code.
int runCommand(const CommandRow &row, const Args &args);

}  // namespace ostrel::escpos
