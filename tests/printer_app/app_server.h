// The printer application's server, started by a test on a free loopback port with its
// state, spool and log in the test's folder. PAPPL puts the socket its sub-commands talk
// to in /run when run as root, so the server gets a mount namespace of its own with a
// private /run, and the sub-commands run in it: nothing of the machine's is touched.
#pragma once

#include <chrono>

#include <sys/types.h>

#include <string>
#include <vector>

namespace mtxapp::test {

// How a test starts the server besides its scratch folders.
struct ServerSetup {
    // A command prefix that puts the server elsewhere (another network namespace).
    std::string prefix;
    // Listen on every address (as the package runs it) instead of 127.0.0.1 only.
    bool everyAddress = false;
    // More -o options ("tls=on", "admin-group=adm"); a later one wins over the test's own.
    std::vector<std::string> options;
    // Shell commands run in the server's mount namespace before it starts ("mount ...").
    std::string beforeStart;
    // Where the server's standard error goes (by default the test's).
    std::string standardError;
};

class AppServer {
public:
    explicit AppServer(const std::string &folder, ServerSetup setup = {});
    ~AppServer();
    AppServer(const AppServer &) = delete;
    AppServer &operator=(const AppServer &) = delete;

    // Empty when the server answers; else why it does not.
    const std::string &failure() const { return failure_; }
    int port() const { return port_; }
    // "ipp://127.0.0.1:PORT/ipp/print/NAME"
    std::string printerUri(const std::string &name) const;
    // Runs a sub-command against the server (`add`, `status`, ...): its exit status, and
    // what it wrote on standard output and standard error in `output`.
    int run(const std::vector<std::string> &arguments, std::string *output = nullptr) const;
    // The same as another account (runuser -u USER).
    int runAs(const std::string &user, const std::vector<std::string> &arguments, std::string *output = nullptr) const;
    // A shell command in the server's mount namespace (its private /run).
    int inServerMounts(const std::string &command, std::string *output = nullptr) const;
    pid_t pid() const { return pid_; }
    // Sends SIGTERM, as systemd stops the server; whether it ended within `bound` (then it
    // is gone, else it is killed when the test ends).
    bool stop(std::chrono::seconds bound);
    // Kills the server (SIGKILL) and starts it again on its state, spool and log: whether it
    // answers again.
    bool killAndRestart();
    std::string logTail() const;

private:
    bool start(bool keepFolder = false);

    bool answers() const;

    std::string folder_;
    ServerSetup setup_;
    std::string failure_;
    int port_ = -1;
    pid_t pid_ = -1;
};

// Runs a shell command; its exit status, and what it printed in `output`.
int runCommand(const std::string &command, std::string *output = nullptr);
std::string quoted(const std::string &text);

}  // namespace mtxapp::test
