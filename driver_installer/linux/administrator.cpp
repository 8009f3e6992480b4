/*
 * Starts a program as root through pkexec and reports how it ended. The caller gets an exit code
 * only if the program was really run; an empty result covers a missing pkexec, a failed start or
 * wait, and a refused authorisation alike.
 */
#include "linux/administrator.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char **environ;

namespace varaset {

namespace {

// pkexec's exit codes when the authorisation was not given or its dialog was dismissed.
constexpr int kNotAuthorised = 127;
constexpr int kDismissed = 126;

// Empty PATH entries are skipped. For "/usr/bin:/bin" the first entry ends at 8 and the second at
// 13, the string's size; start then becomes 14 and the loop ends.
std::string inPath(const std::string &name) {
    const char *path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

const char *const kNeedsAdministrator =
    "A instalação do driver precisa da permissão do administrador. Confirme com a senha do administrador quando "
    "ela for pedida, ou inicie o Varaset como root (sudo Varaset).";

std::optional<int> runAsAdministrator(const std::string &program, const std::vector<std::string> &arguments) {
    const std::string pkexec = inPath("pkexec");
    if (pkexec.empty()) return std::nullopt;
    std::vector<std::string> command{pkexec, program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // argv points into the strings of command, which must not change from here until the spawn.
    for (std::string &argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, pkexec.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        // A signal can interrupt the wait while the child still runs, so EINTR means waiting
        // again.
        if (errno != EINTR) return std::nullopt;
    }
    // Shell convention for death by signal: SIGKILL, 9, gives 137.
    if (!WIFEXITED(status)) return 128 + WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    // The program's own exit codes must avoid 126 and 127, which would read as a refusal here.
    if (code == kNotAuthorised || code == kDismissed) return std::nullopt;
    return code;
}

}  // namespace varaset
