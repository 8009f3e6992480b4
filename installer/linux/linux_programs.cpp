#include "linux/linux_programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace installer {

namespace fs = std::filesystem;

extern "C" char **environ;

namespace {

// pkexec's exit codes when the authorisation was not given or the dialog was dismissed.
constexpr int kPkexecNotAuthorised = 127;
constexpr int kPkexecDismissed = 126;

// Folders are tried in PATH order and the first executable match wins; an empty string means no
// match. In "/a::/b" the middle entry has end equal to start and is skipped instead of standing
// for the current folder.
std::string inPath(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        // Past the last colon find gives npos; the minimum turns it into the length, so the last
        // folder is cut like the others and the next start ends the loop.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

std::string programOf(const std::string &procEntry) {
    std::error_code error;
    std::string program = fs::read_symlink(procEntry, error).string();
    if (error) return {};
    const std::string deleted = " (deleted)";
    // The kernel adds this mark to the link once the executable has been unlinked: "/opt/app
    // (deleted)" gives "/opt/app".
    if (program.size() > deleted.size() && program.compare(program.size() - deleted.size(), deleted.size(), deleted) == 0) {
        program.erase(program.size() - deleted.size());
    }
    return program;
}

std::optional<long> LinuxPrograms::start(const std::string &program, const std::vector<std::string> &arguments,
                                         const std::string &workFolder, bool elevated) {
    std::vector<std::string> command;
    const bool pkexec = elevated && geteuid() != 0;
    if (pkexec) {
        const std::string helper = inPath("pkexec");
        if (helper.empty()) return std::nullopt;
        command.push_back(helper);
        // pkexec starts the program in the target user's home: env moves it to its folder.
        if (!workFolder.empty()) command.insert(command.end(), {"/usr/bin/env", "--chdir=" + workFolder});
    }
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The file in a held folder is the one started, whatever is put at its path: it is
    // opened beneath the folder's descriptor and run through its own.
    std::optional<safe::Place> place = held_ != nullptr ? held_->placeIn(program) : std::nullopt;
    safe::Fd file;
    std::string executable = command.front();
    if (place) {
        file = safe::Fd(openat(place->folder.get(), place->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!file) return std::nullopt;
        if (!pkexec) executable = "/proc/self/fd/" + std::to_string(file.get());
    }
    // A folder the run opened is the one it starts in, whatever is at its path by now, and
    // a program of it is found beneath it (relative: a script's own name leads to its folder).
    // pkexec takes paths only.
    const int opened = held_ != nullptr && !pkexec && !workFolder.empty() ? held_->openAt(workFolder) : -1;
    const std::string inFolder = workFolder == "/" ? workFolder : workFolder + "/";
    if (opened >= 0 && !place && program.size() > inFolder.size() && program.compare(0, inFolder.size(), inFolder) == 0) {
        executable = "./" + program.substr(inFolder.size());
    }
    std::vector<char *> argv;
    for (std::string &argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (opened >= 0) {
        posix_spawn_file_actions_addfchdir_np(&actions, opened);
    } else if (!workFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
    }
    pid_t pid = 0;
    // glibc reports a program that cannot be executed as the spawn's own failure.
    const int result = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return std::nullopt;
    if (pkexec) throughPkexec_.insert(pid);
    return pid;
}

namespace {

// The process's wait status, or nothing when it cannot be waited for.
std::optional<int> waitStatus(long handle) {
    int status = 0;
    pid_t ended = 0;
    // A signal can interrupt the wait without the child having ended, so the call is repeated.
    while ((ended = waitpid(static_cast<pid_t>(handle), &status, 0)) < 0 && errno == EINTR) {
    }
    if (ended < 0) return std::nullopt;
    return status;
}

}  // namespace

bool LinuxPrograms::wait(long handle) { return exitCode(handle).has_value(); }

std::optional<int> LinuxPrograms::exitCode(long handle) {
    const std::optional<int> status = waitStatus(handle);
    if (!status) return std::nullopt;
    // erase both answers whether pkexec started this process and forgets the id, which the system
    // may reuse. After a direct start, 126 and 127 are returned as ordinary exit codes.
    if (throughPkexec_.erase(handle) > 0 && WIFEXITED(*status)) {
        const int code = WEXITSTATUS(*status);
        if (code == kPkexecNotAuthorised || code == kPkexecDismissed) return std::nullopt;
    }
    // A program ended by a signal gets the shell's form of code: signal 9 gives 137.
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

std::vector<std::string> LinuxPrograms::runningPrograms() {
    std::vector<std::string> programs;
    std::error_code error;
    // An error ends the listing, and the programs found up to then are still returned.
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Only folders named by digits alone are processes; entries such as "self" or "meminfo"
        // are passed over.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Processes of other users stay unreadable to a user; they are not ours to wait for.
        std::string program = programOf(it->path().string() + "/exe");
        if (!program.empty()) programs.push_back(std::move(program));
    }
    return programs;
}

std::string LinuxPrograms::ownProgramPath() { return programOf("/proc/self/exe"); }

}  // namespace installer
