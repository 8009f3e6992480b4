/*
 * Runs the installation as a fixed sequence: the platform object supplies the files, tools and
 * command lines, and the code here decides their order and which exit codes count as success. The
 * checks come before the first program is run, so a package with a missing file changes nothing on
 * the system. Failures travel as exceptions that carry the user's text, and installUnattended
 * turns them into an error line and an exit status.
 */
#include "installation.h"

#include <functional>

#include "exec_cmd.h"

namespace varaset {

namespace {

const std::string kNewLine = "\r\n";

// Takes either kind of slash: "/a/b.rules" gives "b.rules", and a path without a slash comes back
// whole.
std::string baseName(const std::string &path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs a step's programs in order; the first code `accepted` refuses fails the step.
void runStep(const std::vector<ToolRun> &runs, const std::function<bool(int)> &accepted,
             const std::function<std::string(int)> &failure) {
    // An empty list is a step with nothing to do and succeeds, as the port step does for a network
    // printer on Linux.
    for (const ToolRun &run : runs) {
        const int code = ExecCmd(run.program, run.arguments);
        if (!accepted(code)) throw InstallError(failure(code));
    }
}

}  // namespace

void installDriver(const DriverPlatform &platform) {
    const std::string notFound = " não encontrado no " + platform.systemName() + ".";
    for (const std::string &file : platform.driverFiles()) {
        if (!platform.isFile(file)) throw InstallError("Arquivo do driver não encontrado:" + kNewLine + file);
    }
    const SystemTool driverTool = platform.driverTool();
    if (driverTool.path.empty() || !platform.isProgram(driverTool.path)) throw InstallError(driverTool.name + notFound);
    for (const SystemTool &tool : platform.portTools()) {
        if (tool.path.empty() || !platform.isProgram(tool.path)) throw InstallError(tool.name + notFound);
    }
    for (const std::string &file : platform.portFiles()) {
        if (!platform.isFile(file)) throw InstallError(baseName(file) + " não encontrado:" + kNewLine + file);
    }
    if (const std::string problem = platform.printServiceProblem(); !problem.empty()) throw InstallError(problem);

    runStep(platform.portRuns(), [](int code) { return code == 0; },
            [&](int) { return "Não foi possível criar a porta de impressão (" + platform.portName() + ")."; });
    // The driver tool's code 3 counts as success, like 0.
    runStep(platform.driverRuns(), [](int code) { return code == 0 || code == 3; },
            [](int code) { return "Falha ao instalar o driver. Código: " + std::to_string(code); });
    // The list is built only now, after the port and driver steps. On Linux, building it searches
    // for the USB printer and can itself raise InstallError, with the rule, filters and PPD
    // already in place.
    runStep(platform.queueRuns(), [](int code) { return code == 0; },
            [&](int) { return "Não foi possível criar a impressora no " + platform.systemName() + "."; });
}

std::string withLineFeeds(const std::string &text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a CR only when an LF follows, so "a\r\nb\r" becomes "a\nb\r"; the length test
        // keeps a CR at the very end from looking past the text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines.push_back(text[i]);
    }
    return lines;
}

int installUnattended(const DriverPlatform &platform, std::FILE *out, std::FILE *err) {
    try {
        installDriver(platform);
    } catch (const std::exception &error) {
        std::fprintf(err, "Erro na Instalação: %s\n", withLineFeeds(error.what()).c_str());
        return 1;
    }
    std::fprintf(out, "%s\n", withLineFeeds(successText()).c_str());
    return 0;
}

std::string successText() {
    return "Driver instalado com sucesso!" + kNewLine + kNewLine + "Você já pode conectar e utilizar a impressora.";
}

}  // namespace varaset
