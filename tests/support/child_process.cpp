/*
 * The constructor forks and runs the body in the child, while the parent keeps the process id and,
 * once the child is reaped, its wait status. Both waitUntilBlockedIn() and wait() can reap it, and
 * ended_ records that this has happened, so the id is not waited for or signalled again. The
 * destructor kills and reaps a child that has not been waited for, then removes the console file.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace ostrel::test {

ChildProcess::ChildProcess(const std::function<int()> &body, int out) {
    if (out < 0) {
        char path[] = "/tmp/child-console-XXXXXX";
        out = mkstemp(path);
        consolePath_ = path;
    }
    // Buffered text would otherwise be copied by the fork and written by both processes.
    std::fflush(stdout);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out, STDOUT_FILENO);
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        std::fflush(stdout);
        // _exit() skips the exit handlers and static destructors inherited from the parent; 99
        // remains the code when the body throws.
        _exit(code);
    }
    if (!consolePath_.empty()) close(out);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        wait();
    }
    if (!consolePath_.empty()) unlink(consolePath_.c_str());
}

namespace {

std::string readWhole(const std::string &path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

bool ChildProcess::waitUntilBlockedIn(const std::string &where) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::string proc = "/proc/" + std::to_string(pid_);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            ended_ = true;
            return false;
        }
        // The state follows the command name in parentheses.
        const std::string stat = readWhole(proc + "/stat");
        // The command name may itself contain ") ", so the last one is searched for.
        const std::size_t close = stat.rfind(") ");
        const bool sleeping = close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
        const std::string wchan = readWhole(proc + "/wchan");
        if (sleeping && (wchan.empty() || wchan == "0" || wchan.find(where) != std::string::npos)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

int ChildProcess::wait() {
    if (!ended_) {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = status;
        ended_ = true;
    }
    // A child ended by SIGKILL (9) gives 128 + 9 = 137.
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    return WIFSIGNALED(status_) ? 128 + WTERMSIG(status_) : -1;
}

std::string ChildProcess::console() const {
    std::ifstream in(consolePath_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace ostrel::test
