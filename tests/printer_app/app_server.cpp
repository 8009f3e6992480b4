/*
 * Runs a printer server as a child process in a mount namespace of its own and sends commands to
 * it. start() picks a port, builds nested shell lines and polls until the server answers; it
 * leaves the port, pid and failure text that the other methods read. run() and runAs() quote their
 * arguments and go through inServerMounts(), which finds the namespace by that pid, so they need a
 * running server.
 */
#include "app_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "loopback_port.h"

extern char **environ;

namespace mtxapp::test {

namespace {

namespace fs = std::filesystem;

// Polls every 20 ms. True means the child has been reaped, so its pid must not be signalled or
// waited for again.
bool waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

std::string quoted(const std::string &text) {
    std::string out = "'";
    // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int runCommand(const std::string &command, std::string *output) {
    FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    const int status = ::pclose(pipe);
    if (output != nullptr) *output = text;
    // Exit codes run from 0 to 255, so -1 stands apart as "no normal exit".
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

AppServer::AppServer(const std::string &folder, ServerSetup setup) : folder_(folder), setup_(std::move(setup)) {
    start();
}

bool AppServer::stop(std::chrono::seconds bound) {
    if (pid_ <= 0) return false;
    ::kill(pid_, SIGTERM);
    // On a timeout pid_ stays set, so the destructor can still end the server.
    if (!waitForExit(pid_, bound)) return false;
    pid_ = -1;
    return true;
}

AppServer::~AppServer() {
    if (pid_ <= 0) return;
    // PAPPL's `shutdown` lets the server finish in its own time (half a minute); SIGTERM
    // stops it at once, as systemd does.
    ::kill(pid_, SIGTERM);
    if (!waitForExit(pid_, std::chrono::seconds(10))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string AppServer::printerUri(const std::string &name) const {
    return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print/" + name;
}

bool AppServer::killAndRestart() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // The kept folder hands the old state file and spool to the new server. The port is picked
    // again, so earlier printerUri() results may no longer hold.
    return start(true);
}

bool AppServer::start(bool keepFolder) {
    if (::geteuid() != 0) {
        failure_ = "the server needs a mount namespace of its own, and this test is not root";
        return false;
    }
    port_ = ostrel::test::freeLoopbackPort();
    if (!keepFolder) fs::remove_all(folder_);
    fs::create_directories(folder_ + "/spool");
    // The tmpfs covers /run for this namespace alone. "$0" is the program path, passed after the
    // script, and the && chain stops at the first step that fails.
    std::string script = "mount -t tmpfs -o mode=0755 tmpfs /run && " +
                         (setup_.beforeStart.empty() ? "" : setup_.beforeStart + " && ") +
                         "exec \"$0\" server -o server-port=" +
                         std::to_string(port_) + (setup_.everyAddress ? "" : " -o listen-hostname=127.0.0.1") +
                         " -o log-level=debug -o state-file=" + folder_ + "/state -o spool-directory=" + folder_ +
                         "/spool -o log-file=" + folder_ + "/app.log";
    bool tlsGiven = false;
    for (const std::string &option : setup_.options) {
        script += " -o " + test::quoted(option);
        // A match at position 0 is a prefix test; a caller's own tls= option suppresses the
        // default below.
        tlsGiven = tlsGiven || option.rfind("tls=", 0) == 0;
    }
    if (!tlsGiven) script += " -o tls=off";
    if (!setup_.standardError.empty()) script += " 2>" + test::quoted(setup_.standardError);
    // Under the sanitizers the program's own leaks are its tests' business; PAPPL's are not.
    ::setenv("LSAN_OPTIONS", "suppressions=" MTX_LSAN_SUPPRESSIONS, 1);
    // The prefix (nsenter) and unshare each exec the next: the pid is the server's.
    const std::string command = setup_.prefix + "unshare -m --propagation private sh -c " + test::quoted(script) + " " +
                                test::quoted(MTX_PRINTER_APP);
    // With exec the outer shell is replaced too; otherwise pid_ could name a shell, and signals
    // would miss the server.
    const std::string execCommand = "exec " + command;
    std::vector<char *> argv{const_cast<char *>("sh"), const_cast<char *>("-c"),
                             const_cast<char *>(execCommand.c_str()), nullptr};
    if (::posix_spawnp(&pid_, "sh", nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        failure_ = "unshare cannot be started";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answers()) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            failure_ = "the server stopped at start:\n" + logTail();
            return false;
        }
        // Here the child still runs, so pid_ is kept for the destructor; after an early exit it is
        // cleared instead.
        if (std::chrono::steady_clock::now() > deadline) {
            failure_ = "the server does not answer on port " + std::to_string(port_) + ":\n" + logTail();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool AppServer::answers() const {
    // A prefix may put the server in another network namespace, so the probe runs behind the same
    // prefix. Without -f, curl returns 0 for any HTTP reply, even an error status.
    if (setup_.prefix.empty()) return ostrel::test::loopbackAccepts(port_);
    return runCommand(setup_.prefix + "curl -s -o /dev/null http://127.0.0.1:" + std::to_string(port_) + "/") == 0;
}

int AppServer::run(const std::vector<std::string> &arguments, std::string *output) const {
    std::string command = quoted(MTX_PRINTER_APP);
    for (const std::string &argument : arguments) command += " " + quoted(argument);
    return inServerMounts(command, output);
}

// The user changes only after nsenter has joined the namespace, which itself needs root.
int AppServer::runAs(const std::string &user, const std::vector<std::string> &arguments, std::string *output) const {
    std::string command = "runuser -u " + quoted(user) + " -- " + quoted(MTX_PRINTER_APP);
    for (const std::string &argument : arguments) command += " " + quoted(argument);
    return inServerMounts(command, output);
}

int AppServer::inServerMounts(const std::string &command, std::string *output) const {
    // The command is quoted once more as a whole, since the outer shell strips one layer before
    // the inner sh parses it.
    return runCommand("nsenter -t " + std::to_string(pid_) + " -m sh -c " + quoted(command), output);
}

std::string AppServer::logTail() const {
    std::ifstream in(folder_ + "/app.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("D ", 0) != 0) lines.push_back(line);
    }
    std::ostringstream tail;
    // Keeps the last 30 lines that are not debug: with 45, it starts at index 15. The size check
    // stops the unsigned subtraction from wrapping.
    for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) tail << lines[i] << "\n";
    return tail.str();
}

}  // namespace mtxapp::test
