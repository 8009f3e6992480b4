/*
 * Takes the installation apart in the order queue, files, udev reload, and collects a line for
 * each part it removed. The commands and paths come from LinuxDriverPlatform, which leaves out the
 * queue's removal when CUPS does not have the queue. The first failure raises InstallError and
 * ends the run; a later run passes over what is already gone and goes on with the rest.
 */
#include "linux/driver_removal.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "exec_cmd.h"
#include "installation.h"

namespace varaset {

namespace {

// Code 0 alone counts as success here. An empty list does nothing, which is how a missing queue or
// a missing udevadm gets through without an error.
void runAll(const std::vector<ToolRun> &runs, const std::string &failure) {
    for (const ToolRun &run : runs) {
        if (ExecCmd(run.program, run.arguments) != 0) throw InstallError(failure);
    }
}

// "/usr/share/ppd/mtx/mtx-r410.ppd" gives "/usr/share/ppd/mtx".
std::string parentFolder(const std::string &path) { return path.substr(0, path.find_last_of('/')); }

}  // namespace

std::vector<std::string> uninstallDriver(const LinuxDriverPlatform &platform) {
    if (const std::string problem = platform.printServiceProblem(); !problem.empty()) throw InstallError(problem);
    std::vector<std::string> removed;

    const std::vector<ToolRun> queueRuns = platform.queueRemovalRuns();
    runAll(queueRuns, "Não foi possível remover a impressora " + std::string(LinuxDriverPlatform::kQueueName) +
                          " do Linux.");
    if (!queueRuns.empty()) removed.push_back("Impressora removida: " + std::string(LinuxDriverPlatform::kQueueName));

    bool udevRuleRemoved = false;
    for (const std::string &file : platform.installedFiles()) {
        if (::unlink(file.c_str()) != 0) {
            // A file that is not there is skipped whole: it adds no line, its folder is not
            // touched and it causes no udev reload.
            if (errno == ENOENT) continue;
            throw InstallError("Não foi possível remover " + file + ": " + std::strerror(errno));
        }
        removed.push_back("Arquivo removido: " + file);
        udevRuleRemoved = udevRuleRemoved || file.ends_with(LinuxDriverPlatform::kUdevRuleName);
        if (file.ends_with(LinuxDriverPlatform::kPpdName)) {
            // The PPD's own folder, which the installation made; kept when it holds more.
            ::rmdir(parentFolder(file).c_str());
        }
    }
    // Runs after the loop, when the rule is off the disk; an earlier reload would read it in
    // again.
    if (udevRuleRemoved) runAll(platform.udevReloadRuns(), "Não foi possível recarregar as regras do udev.");
    return removed;
}

int uninstallUnattended(const LinuxDriverPlatform &platform, std::FILE *out, std::FILE *err) {
    try {
        // The lines are printed once the whole removal has succeeded; after a failure the error
        // line is the only output.
        const std::vector<std::string> removed = uninstallDriver(platform);
        for (const std::string &line : removed) std::fprintf(out, "%s\n", line.c_str());
        std::fprintf(out, "%s\n", removed.empty() ? "Nada a remover: o driver não está instalado."
                                                  : "Driver removido com sucesso!");
    } catch (const std::exception &error) {
        std::fprintf(err, "Erro na Remoção: %s\n", withLineFeeds(error.what()).c_str());
        return 1;
    }
    return 0;
}

}  // namespace varaset
