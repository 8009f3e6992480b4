#include "printer_command_line.h"

#include <cstdio>
#include <string>

namespace desktop::win32 {

std::optional<ostrel::binding::PrinterChoice> printerFromCommandLine(int argc, char **argv, const char *program,
                                                                     const char *usage, int &status) {
    namespace binding = ostrel::binding;
    binding::PrinterChoice choice = binding::defaultPrinter();
    const std::string option = "--printer";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string wanted;
        if (argument == "--help" || argument == "-h") {
            std::printf("%s%s\n", usage, binding::kPrinterOptionHelp);
            status = 0;
            return std::nullopt;
        }
        if (argument == option && i + 1 < argc) {
            wanted = argv[++i];
        } else if (argument.rfind(option + "=", 0) == 0) {
            wanted = argument.substr(option.size() + 1);
        } else {
            std::fprintf(stderr, "%s: unknown argument: %s\n", program, argument.c_str());
            status = 2;
            return std::nullopt;
        }
        const auto parsed = binding::parsePrinterOption(wanted);
        if (!parsed) {
            std::fprintf(stderr, "%s: not a printer: %s\n%s\n", program, wanted.c_str(), binding::kPrinterOptionHelp);
            status = 2;
            return std::nullopt;
        }
        choice = *parsed;
    }
    return choice;
}

}  // namespace desktop::win32
