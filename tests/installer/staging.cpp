/*
 * Gives installer tests a throwaway folder tree, a way to run programs and capture their output,
 * and a helper process that acts at a chosen file event. A Stage lays out the root and medium; the
 * tests fill the medium, run the installer against the root, then read the resulting registry
 * store back through Stage. Files pinned against deletion are tracked in one map, which the
 * destructor empties. Child processes here are forked, and each is reaped by the code that started
 * it.
 */
#include "staging.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <grp.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "linux/restart_queue.h"
#include "linux/sqlite_registry.h"
#include "uninstall_registry.h"

namespace installer::test {

namespace fs = std::filesystem;

namespace {

std::string stageFolder(const std::string &name) {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    return "/tmp/" + name + (test != nullptr ? std::string("-") + test->name() : std::string());
}

}  // namespace

Stage::Stage(const std::string &name)
    : dir(stageFolder(name)), root(dir + "/root"), medium(dir + "/medium/Driver"), home("/home/tester") {
    // The destructor leaves the folder on disk, so whatever an earlier run of the same test left
    // there goes first.
    fs::remove_all(dir);
    fs::create_directories(root);
}

Stage::~Stage() {
    // A successful release erases its own entry inside holdFile; a failed one is dropped here, so
    // each pass shortens the map and the loop ends.
    while (!held_.empty()) {
        if (!holdFile(held_.begin()->first, false)) held_.erase(held_.begin());
    }
}

void Stage::preparePackage(bool withProgram) {
    fs::create_directories(fs::path(medium).parent_path());
    fs::copy(std::string(INSTALLER_TEST_DATA) + "/sample_package", medium, fs::copy_options::recursive);
    if (withProgram) fs::copy_file(INSTALLER_PROGRAM, medium + "/install");
}

void Stage::setPackageName(const std::string &name) {
    const std::string ini = medium + "/install.ini";
    // The file is read in full before the stream below truncates it. The match stops before the
    // line ending, so "[Install]\r\nPkg V1.0\r\n" with the name "New" becomes
    // "[Install]\r\nNew\r\n".
    const std::string text = std::regex_replace(readFile(ini), std::regex("(\\[Install\\]\r?\n)[^\r\n]*"), "$1" + name);
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
}

// A value that cannot be read appears as an empty string, and a transaction that fails before the
// names are listed leaves the map empty.
std::map<std::string, std::string> Stage::values(const std::string &key) const {
    std::map<std::string, std::string> found;
    SqliteRegistry registry(store());
    registry.transact(Registry::Access::Read, [&](RegistryKeys &keys) {
        const std::string path = std::string(kUninstallKey) + "\\" + key;
        for (const std::string &name : keys.valueNames(path)) found[name] = keys.readValue(path, name).value_or("");
        return true;
    });
    return found;
}

std::vector<std::string> Stage::packageKeys() const {
    std::vector<std::string> keys;
    SqliteRegistry registry(store());
    registry.transact(Registry::Access::Read, [&](RegistryKeys &access) {
        keys = access.subkeyNames(kUninstallKey);
        return true;
    });
    return keys;
}

std::vector<std::string> Stage::restartQueue() const {
    SqliteRegistry registry(store());
    return RestartQueue(registry).paths();
}

namespace {

bool setImmutableFlag(const std::string &path, bool immutable) {
    // Read access is enough for both ioctls, and an immutable file could not be opened for writing
    // to clear its flag.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

}  // namespace

// The map remembers which method took hold, because each needs its own undo. Releasing a path that
// is not held returns false, and a failed release keeps its entry so it can be tried again.
bool Stage::holdFile(const std::string &path, bool held) {
    if (held) {
        if (setImmutableFlag(path, true)) {
            held_[path] = Hold::Flag;
            return true;
        }
        // The test runs in a mount namespace of its own; the programs it starts share it.
        if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            held_[path] = Hold::Mount;
            return true;
        }
        return false;
    }
    const auto hold = held_.find(path);
    if (hold == held_.end()) return false;
    const bool released =
        hold->second == Hold::Flag ? setImmutableFlag(path, false) : umount2(path.c_str(), MNT_DETACH) == 0;
    // The destructor passes the key of this very entry as the path, so the path must not be used
    // after the erase.
    if (released) held_.erase(hold);
    return released;
}

ProgramRun runProgram(const std::vector<std::string> &command, const std::string &home,
                      const std::vector<std::string> &environment, const std::string &workFolder, bool withErrors) {
    // Everything the child needs is made before the fork. A known environment: the
    // folders depend on it.
    std::vector<char *> argv;
    for (const std::string &argument : command) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::string path = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    std::string homeVariable = "HOME=" + home;
    std::vector<std::string> variables = environment;
    std::vector<char *> envp{path.data(), homeVariable.data()};
    // These pointers borrow from the strings, so the vector must not grow or change before execve.
    for (std::string &variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        if (withErrors) dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (!workFolder.empty() && chdir(workFolder.c_str()) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While this process kept a write end open, the read below would never see the end of the
    // output.
    close(pipeEnds[1]);
    ProgramRun run;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after reading: a child with more output than the pipe holds would block on its
    // write and never exit.
    waitpid(pid, &status, 0);
    // A program that exits with 3 gives 3, one killed by a signal gives -1, and 127 also stands
    // for a failed chdir or execve.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

int asNobody(const std::string &command) {
    return runProgram({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/sh", "-c", command},
                      "/nonexistent")
        .exitCode;
}

SwapOnEvent::SwapOnEvent(const std::string &path, unsigned mask, std::function<void()> act, bool asNobodyUser) {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, path.c_str(), mask) < 0) {
        ADD_FAILURE() << "cannot watch " << path;
        if (watch >= 0) close(watch);
        return;
    }
    // The watch is in place before the constructor returns: no event can be missed.
    pid_ = fork();
    if (pid_ == 0) {
        alignas(inotify_event) char events[4096];
        ssize_t got = 0;
        while ((got = read(watch, events, sizeof events)) < 0 && errno == EINTR) {
        }
        if (got <= 0) _exit(2);
        // Groups go before the user id, since after giving up root the process could no longer
        // change them.
        if (asNobodyUser && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                             setresuid(65534, 65534, 65534) != 0)) {
            _exit(3);
        }
        act();
        _exit(0);
    }
    // The child's inherited descriptor keeps the watch alive.
    close(watch);
}

SwapOnEvent::~SwapOnEvent() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Blocks until the child ends, so the awaited event must already be certain to come. Clearing the
// pid keeps the destructor from signalling a reaped process, and makes a second call return false.
bool SwapOnEvent::done() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, 0);
    pid_ = -1;
    return ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool exists(const std::string &path) {
    std::error_code error;
    // The link itself is examined, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(path, error));
}

std::string readFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace installer::test
