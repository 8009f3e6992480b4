// install.ini of any bytes (binary, huge lines, no line end, NUL bytes, accents) read as
// the section routines read it: every outcome is a list or the syntax error, never a
// crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "u_compiler.h"

namespace {

constexpr const char *kHeaders[] = {"[Install]", "[InstDir]", "[Fonts]",     "[System32]", "[system64]", "[Desktop]",
                                    "[Start]",   "[StartUp]", "[CleanUp]",   "[execW7]",   "[R_execW764]"};

void readList(installer::Script &script, const char *header) {
    if (script.PosInFile(header) < 0) return;
    try {
        while (installer::Script::IsValidData(script.GetString())) {
        }
    } catch (const installer::SyntaxError &) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    installer::Script script;
    script.Load(std::string(reinterpret_cast<const char *>(data), size));
    for (const char *header : kHeaders) readList(script, header);
    installer::packageVersion(script.text());
    installer::packageFamily(script.text());
    return 0;
}
