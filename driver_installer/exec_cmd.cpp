/*
 * Launches a program by its path, hands it the caller's environment, blocks until it ends and
 * turns its wait status into one number.
 */
#include "exec_cmd.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char **environ;

namespace varaset {

std::int32_t ExecCmd(const std::string &AExe, const std::vector<std::string> &AParams) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(AExe.c_str()));
    for (const std::string &parameter : AParams) argv.push_back(const_cast<char *>(parameter.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int started = posix_spawn(&child, AExe.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns its error number instead of setting errno, so the message is built from
    // that result.
    if (started != 0) {
        throw StartError("Não foi possível iniciar " + AExe + ": " + std::strerror(started));
    }
    int status = 0;
    // A signal handled during the wait gives EINTR; the wait then starts again.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw StartError("Não foi possível aguardar " + AExe + ": " + std::strerror(errno));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace varaset
